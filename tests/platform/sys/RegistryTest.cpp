/*
 * Checks the file-backed registry inside a PrivateEnv, so that values and autostart entries land
 * in a scratch folder. Ordinary keys keep typed values, while the Run key is turned into a desktop
 * entry under config/autostart.
 */
#include "platform/sys/Registry.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "tests/platform/sys/PrivateEnv.h"

namespace {

const std::string kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

TEST(Registry, ValuesPersistByTypeAndKeyCase) {
    PrivateEnv env;
    EXPECT_FALSE(sys::Registry::GetDword("Software\\Tavlin\\Client", "FirstOpen"));
    ASSERT_TRUE(sys::Registry::SetDword("Software\\Tavlin\\Client", "FirstOpen", 1));
    ASSERT_TRUE(sys::Registry::SetString("Software\\Tavlin\\Client", "Name", "a b"));
    // Key paths match whatever their case and with either kind of slash.
    EXPECT_EQ(sys::Registry::GetDword("software/tavlin/client", "FirstOpen"), 1u);
    EXPECT_EQ(sys::Registry::GetString("Software\\Tavlin\\Client", "Name"), "a b");
    // A number is not converted when read as a string; the type must match.
    EXPECT_FALSE(sys::Registry::GetString("Software\\Tavlin\\Client", "FirstOpen"));
    EXPECT_FALSE(sys::Registry::SetString("Software\\Tavlin\\Client", "Bad", "two\nlines"));
    ASSERT_TRUE(sys::Registry::DeleteValue("Software\\Tavlin\\Client", "FirstOpen"));
    EXPECT_FALSE(sys::Registry::GetDword("Software\\Tavlin\\Client", "FirstOpen"));
}

TEST(Registry, RunKeyIsAnAutostartEntry) {
    PrivateEnv env;
    const std::string command = "\"/opt/my $dir/tavlin.exe\"";
    ASSERT_TRUE(sys::Registry::SetString(kRunKey, "tavlin", command));
    std::string path = env.Root() + "config/autostart/tavlin-tavlin.desktop";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // Inside the quoted Exec argument '$' is written as "\$"; reading the value back undoes this.
    EXPECT_NE(text.str().find("Exec=\"/opt/my \\$dir/tavlin.exe\"\n"), std::string::npos) << text.str();
    EXPECT_EQ(sys::Registry::GetString(kRunKey, "tavlin"), command);
    ASSERT_TRUE(sys::Registry::DeleteValue(kRunKey, "tavlin"));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(sys::Registry::GetString(kRunKey, "tavlin"));
    // The value name becomes part of the file name, so one that leads to another folder is
    // refused.
    EXPECT_FALSE(sys::Registry::SetString(kRunKey, "../evil", command));
}

}  // namespace
