/*
 * Sets up the default single screen of the simulated desktop.
 */
#include "platform/sim/sim_screens.h"

namespace quillop {

SimScreens::SimScreens() : screens_{Screen{{{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1055}}, 2.0}} {}

}  // namespace quillop
