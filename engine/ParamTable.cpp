// The constant parameter table and the display/internal conversions.
#include "platform/com.h"
