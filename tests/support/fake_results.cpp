// Recording high-score intake for tests that do not link the real score store.
#include <string>

#include "core/platform.h"
#include "tests/support/fake_platform.h"

void RecordResult(int finalScore)
{
    fake.calls.push_back("result " + std::to_string(finalScore));
}
