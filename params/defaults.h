// The settings of a fresh "SYSTEM" record, as a new parameter database holds them,
// with the main form's position and arrow-key tables.
#pragma once

#include "params/param_block.h"

namespace kaldo {

ParamBlock DefaultParamBlock();

}  // namespace kaldo
