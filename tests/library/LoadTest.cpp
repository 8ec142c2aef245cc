#include "LibraryFixture.h"
