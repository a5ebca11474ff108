// tests/support/MemorySettings.h — CMemorySettings: an in-memory settings backend that records
// the order of reads and writes. Any thread (one mutex).
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/SettingsBackend.h"

class CMemorySettings : public plat::ISettingsBackend {
public:
    bool Read(const std::string& name, std::string& value) override {
        std::lock_guard<std::mutex> lock(Mutex);
        Reads.push_back(name);
        const auto found = Values.find(name);
        if (found == Values.end()) return false;
        value = found->second;
        return true;
    }
    void Write(const std::string& name, const std::string& value) override {
        std::lock_guard<std::mutex> lock(Mutex);
        Writes.push_back(name);
        Values[name] = value.substr(0, plat::kSettingsValueCapacity);
    }

    bool ReadSecret(const std::string& name, std::string& secret) override {
        std::lock_guard<std::mutex> lock(Mutex);
        const auto found = Secrets.find(name);
        if (found == Secrets.end()) return false;
        secret = found->second;
        return true;
    }
    bool WriteSecret(const std::string& name, const std::string& secret) override {
        std::lock_guard<std::mutex> lock(Mutex);
        ++SecretWrites;
        if (secret.empty())
            Secrets.erase(name);
        else
            Secrets[name] = secret;
        return true;
    }

    // Direct access for the test's own thread, while no other thread uses the object.
    std::map<std::string, std::string> Values;
    std::map<std::string, std::string> Secrets;  // kept apart from the values, never cut
    int SecretWrites = 0;
    std::vector<std::string> Reads;
    std::vector<std::string> Writes;

private:
    std::mutex Mutex;
};
