// tests/platform/RegistrySettingsTest.cpp — the registry store under Wine: REG_SZ blocks of
// exactly 255 bytes, reading whatever the value's type, absent values. Windows only.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/win32/RegistrySettings.h"

namespace {

// A key of its own per run, removed afterwards.
class RegistrySettingsFixture : public ::testing::Test {
protected:
    RegistrySettingsFixture()
        : KeyPath("Software\\Orvex\\Ulmeta\\Test-" + std::to_string(GetCurrentProcessId())),
          Settings(KeyPath) {}
    ~RegistrySettingsFixture() override { RegDeleteTreeA(HKEY_CURRENT_USER, KeyPath.c_str()); }

    // The raw value: type and data length.
    bool Raw(const char* name, DWORD& type, DWORD& length, std::string& data) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
            return false;
        }
        char buffer[1024] = {};
        length = sizeof buffer;
        const LONG result = RegQueryValueExA(key, name, nullptr, &type,
                                             reinterpret_cast<BYTE*>(buffer), &length);
        RegCloseKey(key);
        data.assign(buffer, length);
        return result == ERROR_SUCCESS;
    }

    std::string KeyPath;
    plat::CRegistrySettings Settings;
};

TEST_F(RegistrySettingsFixture, EveryValueIsA255ByteString) {
    const std::string values[] = {"0", "", "smtp.example.test", std::string(300, 'x')};
    for (const std::string& v : values) {
        Settings.Write("Value", v);
        DWORD type = 0, length = 0;
        std::string data;
        ASSERT_TRUE(Raw("Value", type, length, data));
        EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
        EXPECT_EQ(255u, length) << "for '" << v.substr(0, 20) << "'";
        const std::string kept = v.substr(0, 254);
        EXPECT_EQ(kept, std::string(data.c_str()));
        EXPECT_EQ(std::string(255 - kept.size(), '\0'), data.substr(kept.size()));
        std::string back = "untouched";
        EXPECT_EQ(!kept.empty(), Settings.Read("Value", back) && !back.empty());
        if (!kept.empty()) {
            EXPECT_EQ(kept, back);
        }
    }
}

TEST_F(RegistrySettingsFixture, AbsentKeyOrValueAndOtherTypes) {
    std::string value = "untouched";
    EXPECT_FALSE(Settings.Read("NotifyIP", value));  // no key yet
    Settings.Write("Email", "a@b.test");
    EXPECT_FALSE(Settings.Read("NotifyIP", value));  // key, no value
    EXPECT_EQ("untouched", value);

    // A value written by hand with another type or a short length is read as its bytes.
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath.c_str(), 0, KEY_ALL_ACCESS, &key));
    const char shortText[] = {'4', '2'};
    RegSetValueExA(key, "Short", 0, REG_SZ, reinterpret_cast<const BYTE*>(shortText), 2);
    const std::string longText(400, 'y');
    RegSetValueExA(key, "TooLong", 0, REG_BINARY, reinterpret_cast<const BYTE*>(longText.data()), 400);
    RegCloseKey(key);
    ASSERT_TRUE(Settings.Read("Short", value));
    EXPECT_EQ("42", value);
    // More than the 255 bytes the read allows: the query fails and the default stands.
    EXPECT_FALSE(Settings.Read("TooLong", value));
}

// The password: a REG_BINARY value holding DPAPI's blob (never the text), opened again by the
// same user, removed when emptied.
TEST_F(RegistrySettingsFixture, ASecretIsSealedByDpapiInABinaryValue) {
    const std::string secret = "s3cret pw:\xc3\xa4" + std::string(300, 'z');
    ASSERT_TRUE(Settings.WriteSecret("SMTPPassword", secret));
    DWORD type = 0, length = 0;
    std::string data;
    ASSERT_TRUE(Raw("SMTPPassword", type, length, data));
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
    EXPECT_EQ(std::string::npos, data.find("s3cret"));
    EXPECT_EQ(std::string::npos, data.find("zzzz"));
    std::string back;
    ASSERT_TRUE(Settings.ReadSecret("SMTPPassword", back));
    EXPECT_EQ(secret, back);
    std::string value;
    EXPECT_FALSE(Settings.Read("SMTPPassword", value) && value.find("s3cret") != std::string::npos);
    ASSERT_TRUE(Settings.WriteSecret("SMTPPassword", ""));
    EXPECT_FALSE(Raw("SMTPPassword", type, length, data));
    EXPECT_FALSE(Settings.ReadSecret("SMTPPassword", back));
}

}  // namespace
#endif
