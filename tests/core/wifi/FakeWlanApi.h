// The made-up PC's Native Wifi, its faults reported as test failures.
#pragma once

#include "standins/madeuppc/FakeWlanApi.h"
#include "tests/core/wifi/FakeFaultsFailTests.h"
