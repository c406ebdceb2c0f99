#include "CBrush.h"
