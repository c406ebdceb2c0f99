#include "CxImage.h"
