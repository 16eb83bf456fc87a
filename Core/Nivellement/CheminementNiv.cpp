#include "Core/Nivellement/CheminementNiv.h"
