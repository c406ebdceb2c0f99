#include "CDC.h"
