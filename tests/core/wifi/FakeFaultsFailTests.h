// Makes every fault the made-up PC reports a failure of the running test. Included by
// the test headers of the fakes, so that each test program gets it before main runs.
#pragma once

#include "standins/madeuppc/FakeFaults.h"

#include <gtest/gtest.h>

#include <string_view>

inline void FailTheRunningTest(std::string_view what) { ADD_FAILURE() << what; }

inline const bool kFakeFaultsFailTests = (SetFakeFaultSink(&FailTheRunningTest), true);
