// Recording tray refresh for tests that do not link the real notification-area icon.
#include "core/platform.h"
#include "tests/support/fake_platform.h"

void RefreshTrayIcon(WindowHandle)
{
    fake.calls.push_back("refresh");
    if (fake.onRefresh)
        fake.onRefresh();
}
