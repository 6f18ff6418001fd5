// Recording close of the game for tests that do not link a real front end.
#include "core/platform.h"
#include "tests/support/fake_platform.h"

void CloseGame(WindowHandle)
{
    fake.calls.push_back("close");
}
