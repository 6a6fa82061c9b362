// Controls of the native COM activation beyond the published functions.
#pragma once

#include "posix/com.h"

class ComActivation {
public:
    // While a class is blocked, CoCreateInstance and CoGetClassObject answer
    // REGDB_E_CLASSNOTREG for it, as on a system that lacks the class; lets tests take a
    // built-in class away. Any thread.
    static void SetClassBlocked(REFCLSID clsid, bool blocked);
};
