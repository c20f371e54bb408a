#include "vesko/abi.h"
