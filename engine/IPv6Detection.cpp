// engine/IPv6Detection.cpp — the IPv6 address of the machine, by its interfaces or by a page.
#include "engine/IPv6Detection.h"

#include <mutex>
#include <vector>

#include "engine/IPv6Page.h"
#include "engine/IpText.h"
#include "engine/LocalIPv6.h"
#include "platform/PlainText.h"

namespace {

// The page is the user's own choice, as the custom IPv4 page: the same time-out.
constexpr uint32_t kIPv6PageTimeoutMs = 20000;

const char kFailureText[] = "Unable to detect IPv6 address.";

struct CIPv6Settings {
    int32_t Way = kIPv6Off;
    std::string Url;
    std::string Last;
    int32_t NotifyIP = 0;
    int32_t NotifyError = 0;
    uint32_t LastIP = 0;
};

CIPv6Settings Snapshot(const CEngineState& state) {
    std::lock_guard<std::mutex> lock(state.Mutex);
    const StoreValues& store = state.Settings.Store;
    return {store.DetectIPv6, store.IPv6URL, store.LastIPv6, store.NotifyIP, store.NotifyError,
            state.Settings.Record.LastIP};
}

// The machine's stable global address; false (and why) when it has none or the system was not asked.
bool LocalAddress(CPassContext& context, std::string& address, std::string& why) {
    plat::IInterfaceAddresses& interfaces =
        context.Interfaces != nullptr ? *context.Interfaces : plat::SystemInterfaceAddresses();
    std::vector<plat::CInterfaceAddress> list;
    int error = 0;
    if (!interfaces.ListIPv6(list, error)) {
        why = "the system's address list could not be read (" + std::to_string(error) + ")";
        return false;
    }
    plat::IPv6Bytes chosen{};
    if (!ChooseLocalIPv6(list, chosen)) {
        why = "no stable global IPv6 address on this machine";
        return false;
    }
    address = plat::IPv6Text(chosen);
    return true;
}

bool PageAddress(CPassContext& context, const std::string& url, std::string& address, std::string& why) {
    plat::IPv6Bytes found{};
    if (!FetchIPv6FromPage(context.FetchSettings(), url, found, why, kIPv6PageTimeoutMs)) {
        why = plat::OneLine(why);
        return false;
    }
    address = plat::IPv6Text(found);
    return true;
}

}  // namespace

std::string CurrentIPv6(const CEngineState& state) {
    std::lock_guard<std::mutex> lock(state.Mutex);
    return state.Settings.Store.LastIPv6;
}

EDetectResult DetectIPv6(CPassContext& context) {
    const CIPv6Settings settings = Snapshot(context.State);
    std::string address;
    std::string why;
    bool found = false;
    if (settings.Way == kIPv6Local) found = LocalAddress(context, address, why);
    else if (settings.Way == kIPv6Page) found = PageAddress(context, settings.Url, address, why);
    else return kDetectFailed;

    const int64_t now = context.Clock.Now();
    if (!found) {
        context.Host.WriteLog(std::string(kFailureText) + " (" + why + ")");
        if (settings.NotifyError != 0) {
            CNoticeFacts facts;
            facts.Event = "detection_failure";
            facts.Status = kFailureText;
            context.Host.SendNotice(kFailureText, "Unable to detect IPv6 address at " + NoticeStamp(now) + ".\n", facts);
        }
        return kDetectFailed;
    }
    // The stored text compared as an address: a hand-written form of the same address is no change.
    plat::IPv6Bytes last{};
    if (plat::ParseIPv6(settings.Last, last) && plat::IPv6Text(last) == address) return kDetectUnchanged;

    {
        std::lock_guard<std::mutex> lock(context.State.Mutex);
        context.State.Settings.Store.LastIPv6 = address;
        context.State.Settings.Store.LastIPv6Change = now;
    }
    context.Host.WriteLog((settings.Way == kIPv6Local ? "Local IPv6 changed to " : "IPv6 from the page changed to ") +
                          address);
    if (settings.NotifyIP != 0) {
        CNoticeFacts facts;
        facts.Event = "ip6_change";
        facts.Ip = settings.LastIP != 0 ? IpToText(settings.LastIP) : std::string();
        facts.Ip6 = address;
        facts.OldIp6 = settings.Last;
        facts.Status = "IPv6 address changed";
        std::string body = "IPv6 address change detected at " + NoticeStamp(now) + ".\nNew IPv6: " + address + ".\n";
        if (!settings.Last.empty()) body += "Previous IPv6: " + settings.Last + ".\n";
        context.Host.SendNotice("IPv6 Changed: " + address, body, facts);
    }
    return kDetectChanged;
}
