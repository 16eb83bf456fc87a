#include "Core/Nivellement/Denivelee.h"
