// The program's resources as the running program sees them: texts, seal keys, icons drawn
// from their text art, version information and manifest.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <string>
#include <vector>

#include "windows/res/resource.h"
#include "tests/picture/icon_art.h"
#include "tests/windows/win32_support.h"

namespace {

HINSTANCE Self()
{
    return GetModuleHandleA(nullptr);
}

std::string LoadText(UINT id)
{
    char buffer[100] = {};
    int length = LoadStringA(Self(), id, buffer, sizeof buffer);
    return std::string(buffer, static_cast<size_t>(length > 0 ? length : 0));
}

struct TextCase {
    UINT id;
    const char* text;
};

TEST(ResourceTest, StringTableHoldsTheProgramsTexts)
{
    const TextCase cases[] = {
        {STR_TITLE, "Quadrune"},
        {STR_CLASS, "QUADRUNE"},
        {STR_HOOK_LIBRARY, "mh.dll"},
        {STR_SCORE_FILE, "hiscores.dat"},
        {STR_UNUSED_D, "d"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE("string " + std::to_string(c.id));
        EXPECT_EQ(LoadText(c.id), c.text);
    }
}

// The seal's keys are only ever measured here: a failure names lengths and counts, never
// a character of a key.
struct KeyShape {
    size_t length = 0;
    int alphanumeric = 0;
    int punctuation = 0;
    int other = 0;
};

KeyShape ShapeOf(const std::string& key)
{
    KeyShape shape;
    shape.length = key.size();
    for (char c : key) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x80 && std::isalnum(u))
            shape.alphanumeric++;
        else if (u < 0x80 && std::ispunct(u))
            shape.punctuation++;
        else
            shape.other++;
    }
    return shape;
}

TEST(ResourceTest, SealKeysHaveTheirLengthsAndKindsOfCharacters)
{
    KeyShape prefix = ShapeOf(LoadText(STR_SEAL_PREFIX));
    EXPECT_EQ(prefix.length, 85u);
    EXPECT_EQ(prefix.alphanumeric, 85);

    const UINT parts[] = {STR_SEAL_SUFFIX_1, STR_SEAL_SUFFIX_2, STR_SEAL_SUFFIX_3};
    const size_t lengths[] = {25, 29, 31};
    std::string suffix;
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE("suffix part " + std::to_string(i + 1));
        std::string part = LoadText(parts[i]);
        KeyShape shape = ShapeOf(part);
        EXPECT_EQ(shape.length, lengths[i]);
        EXPECT_EQ(shape.other, 0) << "only printable ASCII without spaces";
        suffix += part;
    }
    KeyShape joined = ShapeOf(suffix);
    EXPECT_EQ(joined.length, 85u);
    EXPECT_EQ(joined.alphanumeric, 84);
    EXPECT_EQ(joined.punctuation, 1);
    EXPECT_TRUE(suffix != LoadText(STR_SEAL_PREFIX)) << "prefix and suffix are the same text";
}

// ---- icons ----



// The icon as art characters; '?' where a pixel matches no legend entry.
std::string IconAsArt(const IconPixels& pixels, int size, const IconArt& art)
{
    std::string text;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            size_t i = static_cast<size_t>(x + size * y);
            char shown = '?';
            for (const auto& [character, name] : art.legend) {
                Colour colour{};
                bool transparent = name == "transparent";
                if (transparent ? !pixels.opaque[i]
                                : pixels.opaque[i] && NamedColour(name, colour) && pixels.colour[i] == colour)
                    shown = character;
            }
            text += shown;
        }
        text += '\n';
    }
    return text;
}

std::string ArtText(const IconArt& art)
{
    std::string text;
    for (const std::string& row : art.rows)
        text += row + "\n";
    return text;
}

struct IconCase {
    const char* name;
    int id;
    int size;
    const char* art;
};

TEST(ResourceTest, IconsAreTheirTextArt)
{
    const IconCase cases[] = {
        {"application icon, 32x32", ICON_APP, 32, "app-32.txt"},
        {"application icon, 16x16", ICON_APP, 16, "app-16.txt"},
        {"paused icon, 48x48", ICON_PAUSED, 48, "paused-48.txt"},
        {"paused icon, 40x40", ICON_PAUSED, 40, "paused-40.txt"},
        {"paused icon, 32x32", ICON_PAUSED, 32, "paused-32.txt"},
        {"paused icon, 24x24", ICON_PAUSED, 24, "paused-24.txt"},
        {"paused icon, 20x20", ICON_PAUSED, 20, "paused-20.txt"},
        {"paused icon, 16x16", ICON_PAUSED, 16, "paused-16.txt"},
    };
    for (const IconCase& c : cases) {
        SCOPED_TRACE(c.name);
        IconArt art = ReadIconArt(std::string(QUADRUNE_ICON_ART_DIR) + "/" + c.art);
        ASSERT_EQ(art.rows.size(), static_cast<size_t>(c.size)) << "art not found in " << QUADRUNE_ICON_ART_DIR;
        HICON icon = static_cast<HICON>(LoadImageA(Self(), MAKEINTRESOURCEA(c.id), IMAGE_ICON, c.size, c.size, 0));
        ASSERT_NE(icon, nullptr);
        std::string problem;
        IconPixels pixels = ReadIconPixels(icon, c.size, problem);
        DestroyIcon(icon);
        ASSERT_EQ(problem, "");
        EXPECT_EQ(IconAsArt(pixels, c.size, art), ArtText(art));
    }
}

#pragma pack(push, 2)
struct GroupHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
struct GroupEntry {
    BYTE width;
    BYTE height;
    BYTE colourCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

const void* ResourceData(LPCSTR name, LPCSTR type, DWORD* size = nullptr)
{
    HRSRC found = FindResourceA(Self(), name, type);
    if (found == nullptr)
        return nullptr;
    if (size != nullptr)
        *size = SizeofResource(Self(), found);
    return LockResource(LoadResource(Self(), found));
}

struct GroupCase {
    int id;
    std::vector<int> sizes;
};

// The paused icon comes in every common small-icon size, so the tray gets it unscaled.
TEST(ResourceTest, IconGroupsHold16ColourImagesOfTheirSizes)
{
    const GroupCase cases[] = {
        {ICON_APP, {32, 16}},
        {ICON_PAUSED, {48, 40, 32, 24, 20, 16}},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE("icon group " + std::to_string(c.id));
        const auto* header = static_cast<const GroupHeader*>(ResourceData(MAKEINTRESOURCEA(c.id), MAKEINTRESOURCEA(14)));
        ASSERT_NE(header, nullptr);
        ASSERT_EQ(header->count, c.sizes.size());
        const auto* entries = reinterpret_cast<const GroupEntry*>(header + 1);
        for (size_t i = 0; i < c.sizes.size(); i++) {
            const GroupEntry& e = entries[i];
            EXPECT_EQ(e.width, c.sizes[i]);
            EXPECT_EQ(e.height, e.width);
            EXPECT_EQ(e.colourCount, 16);
            EXPECT_EQ(e.bitCount, 4);
            const auto* image = static_cast<const BITMAPINFOHEADER*>(
                ResourceData(MAKEINTRESOURCEA(e.id), MAKEINTRESOURCEA(3)));
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->biBitCount, 4);
            EXPECT_EQ(image->biWidth, e.width);
        }
    }
}

TEST(ResourceTest, SmallIconIsAskedForAndAbsent)
{
    EXPECT_EQ(LoadIconA(Self(), MAKEINTRESOURCEA(ICON_SMALL)), nullptr);
    EXPECT_NE(LoadIconA(Self(), MAKEINTRESOURCEA(ICON_APP)), nullptr);
    EXPECT_NE(LoadIconA(Self(), MAKEINTRESOURCEA(ICON_PAUSED)), nullptr);
}

// ---- version information and manifest ----

TEST(ResourceTest, VersionResourceCarriesTheProjectVersion)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), QUADRUNE_VERSION_MAJOR);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), QUADRUNE_VERSION_MINOR);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), QUADRUNE_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    const char* names[][2] = {{"ProductName", "Quadrune"},
                              {"FileVersion", QUADRUNE_VERSION_TEXT},
                              {"OriginalFilename", "quadrune.exe"}};
    for (const auto& name : names) {
        SCOPED_TRACE(name[0]);
        char* value = nullptr;
        std::string query = std::string("\\StringFileInfo\\040904B0\\") + name[0];
        ASSERT_TRUE(VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length));
        EXPECT_STREQ(value, name[1]);
    }
}

TEST(ResourceTest, ManifestAsksForCommonControls6AndDpiAwareness)
{
    DWORD size = 0;
    const auto* text = static_cast<const char*>(ResourceData(MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24), &size));
    ASSERT_NE(text, nullptr);
    std::string manifest(text, size);
    for (const char* needed : {"Microsoft.Windows.Common-Controls", "version=\"6.0.0.0\"", "<dpiAware",
                               "<dpiAwareness", "<supportedOS", "asInvoker"}) {
        SCOPED_TRACE(needed);
        EXPECT_NE(manifest.find(needed), std::string::npos);
    }
}

// The loader read the manifest: the process's activation context redirects the common
// controls to the version 6 assembly.
TEST(ResourceTest, ManifestGivesCommonControls6)
{
    ACTCTX_SECTION_KEYED_DATA data{};
    data.cbSize = sizeof data;
    ASSERT_TRUE(FindActCtxSectionStringA(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION,
                                         "comctl32.dll", &data))
        << "no redirection of comctl32.dll: the manifest's dependency is not in effect";
    HMODULE controls = LoadLibraryA("comctl32.dll");
    ASSERT_NE(controls, nullptr);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(controls, path, sizeof path);
    std::string loaded = path;
    for (char& c : loaded)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(loaded.find("common-controls"), std::string::npos) << loaded;
    EXPECT_NE(loaded.find("6.0."), std::string::npos) << loaded;
    FreeLibrary(controls);
}

} // namespace
