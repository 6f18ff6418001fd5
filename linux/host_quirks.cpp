// What each measured panel does differently: its wheel's sign and the pixmaps it is offered.
#include "linux/host_quirks.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "linux/input_rules.h"

namespace {

// The table's row for `program`, null for a host it does not name.
const ScrollConvention* ConventionOf(const char* program)
{
    if (program != nullptr)
        for (const ScrollConvention& host : SCROLL_CONVENTIONS)
            if (std::strcmp(host.program, program) == 0)
                return &host;
    return nullptr;
}

}   // namespace

bool PositiveScrollIsUp(const char* program)
{
    const ScrollConvention* host = ConventionOf(program);
    return host == nullptr || host->positiveIsUp;
}

bool PositiveScrollIsLeft(const char* program)
{
    const ScrollConvention* host = ConventionOf(program);
    return host == nullptr || host->positiveIsLeft;
}

// The game's own sense: up and left move left, so a host whose positive is up (or left)
// is turned round.
int HostScrollColumns(const char* program, int delta, const char* orientation)
{
    const int notches = ScrollColumns(delta, orientation);
    if (notches == 0)
        return 0;
    const bool horizontal = strcasecmp(orientation, "horizontal") == 0;
    const bool positiveIsLeftward =
        horizontal ? PositiveScrollIsLeft(program) : PositiveScrollIsUp(program);
    return positiveIsLeftward ? -notches : notches;
}

// The name as the line shows it: a byte that is no printable ASCII (a terminal's control
// sequence among them) shown as '?'.
std::string UnknownHostNotice(const char* program, std::vector<std::string>* told)
{
    if (program == nullptr || *program == '\0' || ConventionOf(program) != nullptr ||
        told->size() >= UNKNOWN_HOSTS_TOLD ||
        std::find(told->begin(), told->end(), program) != told->end())
        return "";
    told->emplace_back(program);
    std::string shown = program;
    for (char& c : shown)
        if (c < ' ' || c > '~')
            c = '?';
    return "the wheel of '" + shown +
           "', a panel whose wheel this version has not measured, is taken as most panels send "
           "it (positive is up and left); if a notch moves the piece the wrong way, please report "
           "this line";
}

namespace {

bool DrawsAtOrTwice(const DrawnSizeHost& host, int size)
{
    for (int drawn : host.drawnSizes)
        if (drawn != 0 && (size == drawn || size == 2 * drawn))
            return true;
    return false;
}

}   // namespace

bool OffersPixmapTo(const char* program, int size)
{
    if (program == nullptr)
        return true;
    for (const LargestPixmapHost& host : LARGEST_PIXMAP_HOSTS)
        if (std::strcmp(host.program, program) == 0)
            return size == host.drawnSize;
    for (const DrawnSizeHost& host : DRAWN_SIZE_HOSTS)
        if (std::strcmp(host.program, program) == 0)
            return DrawsAtOrTwice(host, size);
    return true;
}
