// base/thread_name.cpp: thread names through pthread_setname_np.
#include "base/thread_name.h"

#include <pthread.h>

#include <cstring>

namespace base {

void thread_name_set(const char* name) {
    char kept[16] = {};
    std::strncpy(kept, name, sizeof kept - 1);
    pthread_setname_np(pthread_self(), kept);
}

}  // namespace base
