#include "LoaderFixture.h"
