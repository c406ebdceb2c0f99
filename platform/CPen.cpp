#include "CPen.h"
