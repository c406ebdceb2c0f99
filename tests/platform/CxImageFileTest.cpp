// Loading and saving images in the five formats, and refusing everything else.

#include "CxImage.h"
#include "ImageTestFiles.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Pairs a CxImage type code with the extension for its file and the bytes every saved file must
// start with. magicLength is given explicitly because kTiff's magic ends in a NUL that strlen
// would drop.
struct Format {
    DWORD type;
    const char* name;
    const char* magic;
    int magicLength;
};

const Format kBmp{IMAGE_FORMAT_BMP, "bmp", "BM", 2};
const Format kGif{IMAGE_FORMAT_GIF, "gif", "GIF8", 4};
const Format kJpeg{IMAGE_FORMAT_JPEG, "jpeg", "\xFF\xD8\xFF", 3};
const Format kPng{IMAGE_FORMAT_PNG, "png", "\x89PNG", 4};
const Format kTiff{IMAGE_FORMAT_TIFF, "tiff", "II*\0", 4};

// Gives one name per format, e.g. picture.jpeg, so each case saves into its own folder under a
// fitting extension.
std::string FileName(const Format& format)
{
    return std::string("picture.") + format.name;
}

// ---- round trips

struct RoundTrip {
    Format format;
    const char* image;   // "few" colours or "gradient"
    int maxDifference;   // per channel, any pixel
    // Mean per-channel difference allowed; the lossless formats must reach 0 here and in
    // maxDifference.
    double meanDifference;
};

class CxImageRoundTrip : public ::testing::TestWithParam<RoundTrip> {
protected:
    // A fresh folder for each test, so the entry count checked at the end sees only this test's
    // file.
    ScratchFolder folder;
};

TEST_P(CxImageRoundTrip, SavedImageLoadsBackWithItsTypeAndColours)
{
    const RoundTrip& c = GetParam();
    // Any image name other than few selects the gradient.
    const CxImage original = std::strcmp(c.image, "few") == 0 ? FewColourImage() : GradientImage();
    const std::string path = folder.Path(FileName(c.format).c_str());
    ASSERT_TRUE(original.Save(path.c_str(), c.format.type));
    // Checks that the bytes really are of the requested format, not merely something the loader
    // accepts.
    EXPECT_TRUE(StartsWith(ReadBytes(path), c.format.magic, c.format.magicLength));

    CxImage loaded;
    ASSERT_TRUE(loaded.Load(path.c_str(), IMAGE_FORMAT_OWN));
    EXPECT_EQ(loaded.GetType(), c.format.type);
    ASSERT_EQ(loaded.GetWidth(), kTestWidth);
    ASSERT_EQ(loaded.GetHeight(), kTestHeight);
    const Difference difference = Compare(original, loaded);
    EXPECT_LE(difference.max, c.maxDifference);
    EXPECT_LE(difference.mean, c.meanDifference);
    // Exactly one entry shows that whatever the save wrote besides the target file is gone.
    EXPECT_EQ(folder.Entries().size(), 1) << "no temporary left beside the file";
}

// Names join format and image, e.g. gif_few and gif_gradient, which keeps the two GIF cases apart.
INSTANTIATE_TEST_SUITE_P(
    Formats, CxImageRoundTrip,
    ::testing::Values(RoundTrip{kBmp, "gradient", 0, 0}, RoundTrip{kPng, "gradient", 0, 0},
                      RoundTrip{kTiff, "gradient", 0, 0}, RoundTrip{kGif, "few", 0, 0},
                      RoundTrip{kJpeg, "gradient", 24, 3.0},
                      // 851 colours, one a pixel, in a palette of 256 built from them
                      RoundTrip{kGif, "gradient", 16, 4.0}),
    [](const auto& info) { return std::string(info.param.format.name) + "_" + info.param.image; });

// Qt puts row 0 at the top and CxImage at the bottom. In a 3 by 2 picture, Qt's top-left red is
// CxImage's (0, 1) and its bottom-right blue is (2, 0).
TEST(CxImageFileTest, TopRowOfTheFileIsTheImagesLastRow)
{
    ScratchFolder folder;
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::black);
    picture.setPixel(0, 0, qRgb(255, 0, 0));   // top left
    picture.setPixel(2, 1, qRgb(0, 0, 255));   // bottom right
    const std::string path = folder.Path("rows.png");
    ASSERT_TRUE(picture.save(QString::fromStdString(path), "PNG"));

    CxImage image;
    ASSERT_TRUE(image.Load(path.c_str(), IMAGE_FORMAT_OWN));
    EXPECT_TRUE(SameQuad(image.GetPixelColor(0, 1, false), Quad(255, 0, 0)));
    EXPECT_TRUE(SameQuad(image.GetPixelColor(2, 0, false), Quad(0, 0, 255)));
}

// ---- transparency

struct AlphaCase {
    Format format;
    bool keepsEveryLevel;   // false: only alpha 0 survives, as GIF's transparent colour
};

class CxImageAlpha : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(CxImageAlpha, AlphaPlaneSurvivesASave)
{
    const AlphaCase& c = GetParam();
    ScratchFolder folder;
    CxImage original = FewColourImage();
    ASSERT_TRUE(original.AlphaCreate());
    for (long x = 0; x < kTestWidth; ++x) {
        // Row 0 becomes fully transparent and row 5 half. Every other row keeps the plane's
        // starting alpha, which the checks below expect to be 255.
        original.AlphaSet(x, 0, 0);
        original.AlphaSet(x, 5, 128);
    }
    const std::string path = folder.Path(FileName(c.format).c_str());
    ASSERT_TRUE(original.Save(path.c_str(), c.format.type));

    CxImage loaded;
    ASSERT_TRUE(loaded.Load(path.c_str(), IMAGE_FORMAT_OWN));
    ASSERT_TRUE(loaded.AlphaIsValid());
    for (long x = 0; x < kTestWidth; ++x) {
        EXPECT_EQ(loaded.AlphaGet(x, 0), 0);
        // GIF keeps only alpha 0 as its transparent colour, so the half-transparent row must load
        // fully opaque.
        EXPECT_EQ(loaded.AlphaGet(x, 5), c.keepsEveryLevel ? 128 : 255);
        EXPECT_EQ(loaded.AlphaGet(x, 1), 255);
        // colours of visible pixels stay exact, even where alpha is partial
        EXPECT_TRUE(SameQuad(loaded.GetPixelColor(x, 5, false), original.GetPixelColor(x, 5, false)));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CxImageAlpha,
                         ::testing::Values(AlphaCase{kPng, true}, AlphaCase{kTiff, true}, AlphaCase{kGif, false}),
                         [](const auto& info) { return std::string(info.param.format.name); });

class CxImageDropsAlpha : public ::testing::TestWithParam<Format> {};

TEST_P(CxImageDropsAlpha, ColoursOfTransparentPixelsAreKept)
{
    ScratchFolder folder;
    CxImage original = GradientImage();
    original.AlphaCreate();
    // Every pixel becomes fully transparent. BMP and JPEG hold no alpha, so the load must have
    // none, and the colours must not have been scaled by that zero alpha. The mean limit of 3
    // leaves room for JPEG's loss.
    original.AlphaSet(0);
    const std::string path = folder.Path(FileName(GetParam()).c_str());
    ASSERT_TRUE(original.Save(path.c_str(), GetParam().type));
    CxImage loaded;
    ASSERT_TRUE(loaded.Load(path.c_str(), IMAGE_FORMAT_OWN));
    EXPECT_FALSE(loaded.AlphaIsValid());
    EXPECT_LE(Compare(original, loaded).mean, 3.0) << "not blackened by alpha";
}

INSTANTIATE_TEST_SUITE_P(Formats, CxImageDropsAlpha, ::testing::Values(kBmp, kJpeg),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- inputs of other depths

struct DepthCase {
    const char* name;
    QImage::Format format;
    const char* fileFormat;
    bool hasAlpha;
    int tolerance;
};

class CxImageDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(CxImageDepth, LoadsAs24BitColour)
{
    const DepthCase& c = GetParam();
    ScratchFolder folder;
    // grey levels only, so that every depth can hold them exactly
    QImage picture(5, 4, QImage::Format_RGB32);
    // Pixel (x, y) is white where x + y is odd, a checkerboard of single pixels: (1, 0) is white
    // and (0, 0) black.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            picture.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    picture = picture.convertToFormat(c.format);
    // Only the top-left pixel becomes transparent; its colour is then left open, so the loop below
    // skips it.
    if (c.hasAlpha)
        picture.setPixelColor(0, 0, QColor(0, 0, 0, 0));
    const std::string path = folder.Path((std::string("depth.") + c.fileFormat).c_str());
    ASSERT_TRUE(picture.save(QString::fromStdString(path), c.fileFormat));

    CxImage image;
    ASSERT_TRUE(image.Load(path.c_str(), IMAGE_FORMAT_OWN));
    ASSERT_EQ(image.GetWidth(), 5);
    ASSERT_EQ(image.GetHeight(), 4);
    EXPECT_EQ(image.AlphaIsValid(), c.hasAlpha);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            if (c.hasAlpha && x == 0 && y == 0)
                continue;
            const int level = (x + y) % 2 ? 255 : 0;
            // Qt's row y is CxImage's row 3 - y in this four-row picture.
            const RGBQUAD got = image.GetPixelColor(x, 3 - y, false);
            EXPECT_EQ(got.rgbRed, got.rgbGreen);
            EXPECT_EQ(got.rgbRed, got.rgbBlue);
            EXPECT_NEAR(got.rgbRed, level, c.tolerance) << x << "," << y;
        }
    if (c.hasAlpha) {
        // Qt's top-left pixel is (0, 3) in CxImage's bottom-up rows.
        EXPECT_EQ(image.AlphaGet(0, 3), 0);
    }
}

// Tolerance is 0 for every lossless depth and 80 only for JPEG.
INSTANTIATE_TEST_SUITE_P(
    Depths, CxImageDepth,
    ::testing::Values(DepthCase{"mono_png", QImage::Format_Mono, "png", false, 0},
                      DepthCase{"grey8_png", QImage::Format_Grayscale8, "png", false, 0},
                      DepthCase{"grey16_png", QImage::Format_Grayscale16, "png", false, 0},
                      DepthCase{"palette_png", QImage::Format_Indexed8, "png", false, 0},
                      DepthCase{"rgba16_png", QImage::Format_RGBA64, "png", true, 0},
                      DepthCase{"palette_bmp", QImage::Format_Indexed8, "bmp", false, 0},
                      DepthCase{"grey8_tiff", QImage::Format_Grayscale8, "tiff", false, 0},
                      DepthCase{"rgba16_tiff", QImage::Format_RGBA64, "tiff", true, 0},
                      // a one-pixel checkerboard is JPEG's worst case
                      DepthCase{"grey_jpeg", QImage::Format_Grayscale8, "jpeg", false, 80}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- files that are no image of the five formats

struct BadFile {
    const char* name;
    const char* fileName;
    // A QByteArray built with an explicit length, so cases whose bytes include NUL keep all of
    // them.
    QByteArray bytes;
};

// The eight-byte PNG signature, given with its length so its bytes are taken as they stand.
QByteArray PngHead()
{
    return QByteArray("\x89PNG\r\n\x1A\n", 8);
}

class CxImageBadFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(CxImageBadFile, LoadFailsAndLeavesNoImage)
{
    const BadFile& c = GetParam();
    ScratchFolder folder;
    const std::string path = folder.Path(c.fileName);
    ASSERT_TRUE(WriteBytes(path, c.bytes));

    // The image starts valid and with an alpha plane. The checks below show that a failed load
    // clears both instead of leaving the old picture in place.
    CxImage image = FewColourImage();
    image.AlphaCreate();
    EXPECT_FALSE(image.Load(path.c_str(), IMAGE_FORMAT_OWN));
    EXPECT_FALSE(image.IsValid());
    EXPECT_FALSE(image.AlphaIsValid());
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 0);
    EXPECT_EQ(image.GetType(), DWORD(IMAGE_FORMAT_OWN));
}

// Each name carries the extension of one of the five formats while the content is something else
// or cut short, so loading has to judge by content.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CxImageBadFile,
    ::testing::Values(
        BadFile{"text", "notes.png", "just some words\n"},
        BadFile{"svg", "drawing.png",
                R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="5" height="5"/></svg>)"},
        BadFile{"webp", "photo.jpg", QByteArray("RIFF\x24\0\0\0WEBPVP8 \x18\0\0\0", 20) + QByteArray(24, '\0')},
        BadFile{"ppm", "photo.bmp", QByteArray("P6\n2 1\n255\n\xFF\0\0\0\xFF\0", 17)},
        BadFile{"xpm", "icon.gif",
                "/* XPM */\nstatic char *x[] = {\"2 1 1 1\", \". c #FF0000\", \"..\"};\n"},
        BadFile{"truncated_png_header", "cut.png", PngHead() + QByteArray("\0\0\0\x0DIH", 6)},
        BadFile{"truncated_gif_header", "cut.gif", "GIF89a\x05"},
        BadFile{"magic_only_jpeg", "cut.jpg", "\xFF\xD8\xFF"},
        BadFile{"empty", "empty.png", QByteArray()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CxImageFileTest, LoadOfDirectoryMissingPathOrNullFails)
{
    ScratchFolder folder;
    const std::string missing = folder.Path("missing.png");
    const std::string dir = folder.Folder().toStdString();
    // A missing file, a directory, an empty path and a null pointer: each must simply make Load
    // return false.
    for (const char* path : {missing.c_str(), dir.c_str(), "", static_cast<const char*>(nullptr)}) {
        CxImage image;
        EXPECT_FALSE(image.Load(path, IMAGE_FORMAT_OWN)) << (path ? path : "null");
        EXPECT_FALSE(image.IsValid());
    }
}

TEST(CxImageFileTest, LoadRecognisesContentNotName)
{
    ScratchFolder folder;
    const std::string path = folder.Path("really_a_png.bmp");
    // PNG content saved under a .bmp name must load with the PNG type.
    ASSERT_TRUE(FewColourImage().Save(path.c_str(), IMAGE_FORMAT_PNG));
    CxImage image;
    ASSERT_TRUE(image.Load(path.c_str(), IMAGE_FORMAT_OWN));
    EXPECT_EQ(image.GetType(), DWORD(IMAGE_FORMAT_PNG));
}

// ---- failed saves

class CxImageFailedSave : public ::testing::Test {
protected:
    // Each test starts with old.png holding known bytes, and every failed save must leave them
    // byte for byte.
    void SetUp() override
    {
        ASSERT_TRUE(WriteBytes(target, kOldContent));
    }
    void ExpectTargetUntouched()
    {
        EXPECT_EQ(ReadBytes(target), kOldContent);
        // The folder must list old.png alone, so no temporary from the failed save survives.
        EXPECT_EQ(folder.Entries(), QStringList{"old.png"}) << "no temporary left behind";
    }

    // Member order matters here: folder must be constructed before target, whose value comes from
    // its path. The explicit length keeps the NUL and 0xFF bytes in the comparison.
    const QByteArray kOldContent = QByteArray("a good file, byte for byte\0\xFF", 29);
    ScratchFolder folder;
    const std::string target = folder.Path("old.png");
};

TEST_F(CxImageFailedSave, TypeWithoutFormatOrImageWithoutPixelsWritesNothing)
{
    struct Case {
        const char* name;
        bool withPixels;
        DWORD type;
    };
    // Type codes with no format behind them, and images without pixels, must fail before anything
    // touches the target.
    const Case cases[] = {{"type 0", true, IMAGE_FORMAT_OWN}, {"type 5", true, 5},    {"type 7", true, 7},
                          {"unknown code", true, 0xFFFFFFFF},  {"no pixels", false, IMAGE_FORMAT_PNG},
                          {"no pixels gif", false, IMAGE_FORMAT_GIF}};
    for (const Case& c : cases) {
        const CxImage image = c.withPixels ? FewColourImage() : CxImage();
        EXPECT_FALSE(image.Save(target.c_str(), c.type)) << c.name;
        ExpectTargetUntouched();
    }
}

TEST_F(CxImageFailedSave, EncoderFailureMidwayKeepsTheOldFile)
{
    // JPEG cannot hold a side above 65500 pixels: the encoder fails after the
    // temporary file has been opened.
    CxImage wide;
    // A null result would leave no image to save, so the test stops there.
    ASSERT_NE(wide.Create(65535, 1, 24), nullptr);
    EXPECT_FALSE(wide.Save(target.c_str(), IMAGE_FORMAT_JPEG));
    ExpectTargetUntouched();
}

TEST_F(CxImageFailedSave, MissingFolderFails)
{
    const std::string inMissingFolder = folder.Path("no-such-folder/new.png");
    EXPECT_FALSE(FewColourImage().Save(inMissingFolder.c_str(), IMAGE_FORMAT_PNG));
    // The target is a file, so no path beneath it can be created.
    const std::string underAFile = target + "/new.png";
    EXPECT_FALSE(FewColourImage().Save(underAFile.c_str(), IMAGE_FORMAT_PNG));
    ExpectTargetUntouched();
}

TEST_F(CxImageFailedSave, ReadOnlyFolderKeepsTheOldFile)
{
    const QByteArray dir = folder.Folder().toLocal8Bit();
    // The owner keeps read and execute rights but loses write, so nothing can be created or
    // renamed in the folder.
    ASSERT_EQ(chmod(dir.constData(), 0500), 0);
    // access shows whether the mode binds this process. Root is exempt from it, and then no save
    // is attempted.
    const bool bound = access(dir.constData(), W_OK) != 0;
    const bool saved = bound && FewColourImage().Save(target.c_str(), IMAGE_FORMAT_PNG);
    // Write access comes back before any skip or check, so the folder is writable again whichever
    // way the test ends.
    chmod(dir.constData(), 0700);
    if (!bound)
        GTEST_SKIP() << "folder permissions do not bind this user (root)";
    EXPECT_FALSE(saved);
    ExpectTargetUntouched();
}

TEST_F(CxImageFailedSave, TargetThatIsAFolderStaysAFolder)
{
    const std::string sub = folder.Path("sub.png");
    ASSERT_TRUE(QDir(folder.Folder()).mkdir("sub.png"));
    EXPECT_FALSE(FewColourImage().Save(sub.c_str(), IMAGE_FORMAT_PNG));
    // The directory with the target's name must survive the failed save and not be replaced by a
    // file.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(sub)).isDir());
}

TEST(CxImageFileTest, SaveReplacesAnExistingFile)
{
    ScratchFolder folder;
    const std::string path = folder.Path("x.png");
    // The file starts with three bytes of old content. An exact match after loading shows the save
    // replaced them rather than appending to them.
    ASSERT_TRUE(WriteBytes(path, "old"));
    ASSERT_TRUE(GradientImage().Save(path.c_str(), IMAGE_FORMAT_PNG));
    CxImage loaded;
    ASSERT_TRUE(loaded.Load(path.c_str(), IMAGE_FORMAT_OWN));
    EXPECT_EQ(Compare(GradientImage(), loaded).max, 0);
}

} // namespace
