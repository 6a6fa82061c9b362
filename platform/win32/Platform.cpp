// Windows glue beyond the SDK. Nothing yet: the SDK provides every call the
// product makes.
#include "platform/com.h"
