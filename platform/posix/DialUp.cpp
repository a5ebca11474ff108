// platform/posix/DialUp.cpp — there is no remote-access library on POSIX systems.
#include "platform/DialUp.h"

namespace plat {

int GetDialUpState() {
    return kDialUpNoLibrary;
}

}  // namespace plat
