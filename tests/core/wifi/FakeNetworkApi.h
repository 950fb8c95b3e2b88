// The made-up PC's adapter tables and sockets, their faults reported as test failures.
#pragma once

#include "standins/madeuppc/FakeNetworkApi.h"
#include "tests/core/wifi/FakeFaultsFailTests.h"
