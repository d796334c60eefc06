// GPU engine load.
#include "mirabex/hal/native.h"

namespace mirabex::hal {

HalResult<double> LinuxHardwareProvider::read_gpu_utilization() {
    return unavailable("lecture de la charge GPU non prise en charge dans cette version");
}

}  // namespace mirabex::hal
