// The image buffer: empty flag, format kept for saving, independent copies.

#include "CDC.h"
#include "CImageBuffer.h"
#include "ImageTestFiles.h"

#include <gtest/gtest.h>

namespace {

// The first bytes of a PNG and a JPEG file. Tests compare a saved file's start with these using
// startsWith, so the encoder that wrote it is found from the content and not from the file name.
const QByteArray kPngMagic("\x89PNG", 4);
const QByteArray kJpegMagic("\xFF\xD8\xFF", 3);

// Each test gets a fresh ScratchFolder, so checks such as an empty folder listing see only that
// test's files.
class CImageBufferTest : public ::testing::Test {
protected:
    // Writes an image file in the given format and returns its path.
    std::string MakeFile(const char* name, DWORD type, const CxImage& image = FewColourImage())
    {
        const std::string path = folder.Path(name);
        EXPECT_TRUE(image.Save(path.c_str(), type));
        return path;
    }

    ScratchFolder folder;
};

TEST_F(CImageBufferTest, NewBufferIsEmptyDrawsNothingAndCannotSave)
{
    const CImageBuffer buffer;
    EXPECT_TRUE(buffer.m_bEmpty);
    EXPECT_EQ(buffer.m_image.GetWidth(), 0);
    EXPECT_EQ(buffer.m_image.GetHeight(), 0);

    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(2, 2));
    // Four pixels of the 2 x 2 bitmap get a marker colour, so any pixel that Draw writes shows up
    // as a changed value.
    std::fill(bitmap.Bits(), bitmap.Bits() + 4, 0x00ABCDEFu);
    CDC dc;
    dc.SelectObject(&bitmap);
    buffer.Draw(&dc);
    EXPECT_TRUE(std::all_of(bitmap.Bits(), bitmap.Bits() + 4, [](std::uint32_t p) { return p == 0x00ABCDEFu; }));

    const std::string path = folder.Path("never.png");
    // Both the own-format save and an explicit PNG save must fail for an empty buffer. The empty
    // folder listing afterwards shows that neither attempt left a file behind.
    EXPECT_FALSE(buffer.Save(path.c_str(), IMAGE_FORMAT_OWN));
    EXPECT_FALSE(buffer.Save(path.c_str(), IMAGE_FORMAT_PNG));
    EXPECT_TRUE(folder.Entries().isEmpty());
}

TEST_F(CImageBufferTest, SaveWithTypeZeroUsesTheLoadedFormatWhateverTheName)
{
    struct Case {
        const char* source;
        DWORD sourceType;
        DWORD firstSaveType;
        QByteArray firstMagic;
        QByteArray secondMagic;   // after a save with type 0
    };
    // The first case loads PNG content under a .bmp name, and every save stays PNG. The second
    // case saves a loaded JPEG once as explicit PNG, and the type-0 save after it is still JPEG.
    // So an explicit type does not replace the remembered format.
    const Case cases[] = {
        {"png_named.bmp", IMAGE_FORMAT_PNG, IMAGE_FORMAT_OWN, kPngMagic, kPngMagic},
        {"photo.jpg", IMAGE_FORMAT_JPEG, IMAGE_FORMAT_PNG, kPngMagic, kJpegMagic},
    };
    for (const Case& c : cases) {
        CImageBuffer buffer;
        ASSERT_TRUE(buffer.Load(MakeFile(c.source, c.sourceType).c_str()));
        EXPECT_FALSE(buffer.m_bEmpty);
        EXPECT_EQ(buffer.m_image.GetType(), c.sourceType);

        // Both outputs are named .bmp, so an extension-based choice would show up as a wrong magic
        // number.
        const std::string first = folder.Path("first.bmp");
        const std::string second = folder.Path("second.bmp");
        ASSERT_TRUE(buffer.Save(first.c_str(), c.firstSaveType));
        ASSERT_TRUE(buffer.Save(second.c_str(), IMAGE_FORMAT_OWN));
        EXPECT_TRUE(ReadBytes(first).startsWith(c.firstMagic)) << c.source;
        EXPECT_TRUE(ReadBytes(second).startsWith(c.secondMagic)) << c.source;
        EXPECT_EQ(buffer.m_image.GetType(), c.sourceType) << "saving changes nothing of the buffer";
    }
}

TEST_F(CImageBufferTest, FailedLoadEmptiesEvenABufferThatHeldAnImage)
{
    CImageBuffer buffer;
    ASSERT_TRUE(buffer.Load(MakeFile("good.png", IMAGE_FORMAT_PNG).c_str()));
    const std::string text = folder.Path("text.png");
    ASSERT_TRUE(WriteBytes(text, "not an image"));
    // The buffer already holds good.png when this load fails. The checks below show that the
    // failure clears it instead of keeping the old picture.
    EXPECT_FALSE(buffer.Load(text.c_str()));
    EXPECT_TRUE(buffer.m_bEmpty);
    EXPECT_FALSE(buffer.m_image.IsValid());
    EXPECT_FALSE(buffer.Save(folder.Path("after.png").c_str(), IMAGE_FORMAT_OWN));
}

TEST_F(CImageBufferTest, AssignCopiesStateAndPixelsIndependently)
{
    CImageBuffer source;
    ASSERT_TRUE(source.Load(MakeFile("source.gif", IMAGE_FORMAT_GIF).c_str()));
    CImageBuffer copy;
    copy.Assign(source);
    EXPECT_FALSE(copy.m_bEmpty);
    EXPECT_EQ(copy.m_image.GetType(), DWORD(IMAGE_FORMAT_GIF));
    // A largest difference of 0 means every pixel of the copy matches the source.
    EXPECT_EQ(Compare(source.m_image, copy.m_image).max, 0);

    const RGBQUAD before = source.m_image.GetPixelColor(0, 0, false);
    // Writing to the copy and then to the source, and checking the other one each time, shows that
    // the two images do not share pixel storage.
    copy.m_image.SetPixelColor(0, 0, RGB(1, 2, 3));
    EXPECT_TRUE(SameQuad(source.m_image.GetPixelColor(0, 0, false), before));
    source.m_image.SetPixelColor(1, 0, RGB(4, 5, 6));
    EXPECT_FALSE(SameQuad(copy.m_image.GetPixelColor(1, 0, false), Quad(4, 5, 6)));

    // from an empty buffer: empty again, pixels gone
    const CImageBuffer empty;
    // Assigning from an empty buffer must also clear the pixels, not just set the flag, and it
    // leaves the source untouched.
    copy.Assign(empty);
    EXPECT_TRUE(copy.m_bEmpty);
    EXPECT_FALSE(copy.m_image.IsValid());
    EXPECT_FALSE(source.m_bEmpty);
}

} // namespace
