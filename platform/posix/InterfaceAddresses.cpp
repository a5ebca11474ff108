// platform/posix/InterfaceAddresses.cpp — the IPv6 addresses from a netlink RTM_GETADDR dump.
// getifaddrs() would not tell temporary and deprecated addresses apart; the dump does (IFA_FLAGS,
// and IFA_CACHEINFO for the preferred lifetime).
#include "platform/InterfaceAddresses.h"

#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#endif

namespace plat {
namespace {

#ifdef __linux__

// One RTM_NEWADDR message of the dump into an entry; false when it is no IPv6 address.
bool ReadAddressMessage(const nlmsghdr* header, CInterfaceAddress& entry) {
    if (header->nlmsg_type != RTM_NEWADDR || header->nlmsg_len < NLMSG_LENGTH(sizeof(ifaddrmsg))) return false;
    const auto* message = static_cast<const ifaddrmsg*>(NLMSG_DATA(header));
    if (message->ifa_family != AF_INET6) return false;
    uint32_t flags = message->ifa_flags;  // the first eight bits; IFA_FLAGS holds them all
    bool haveAddress = false;
    bool haveLocal = false;
    // The attribute walk runs over the bytes after the ifaddrmsg; RTA_NEXT counts length down and
    // RTA_OK stops at the first attribute that no longer fits, so a truncated message ends the
    // walk instead of being read past its end.
    int length = static_cast<int>(IFA_PAYLOAD(header));
    for (const rtattr* attribute = IFA_RTA(message); RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
        const size_t size = RTA_PAYLOAD(attribute);
        switch (attribute->rta_type) {
        case IFA_LOCAL:  // on a point-to-point link IFA_ADDRESS is the peer's
            // Only a payload exactly the size of Address is copied; IFA_LOCAL sets haveLocal so
            // that an IFA_ADDRESS seen later cannot overwrite it, while one seen earlier is
            // overwritten here.
            if (size == entry.Address.size()) {
                std::memcpy(entry.Address.data(), RTA_DATA(attribute), size);
                haveLocal = haveAddress = true;
            }
            break;
        case IFA_ADDRESS:
            if (size == entry.Address.size() && !haveLocal) {
                std::memcpy(entry.Address.data(), RTA_DATA(attribute), size);
                haveAddress = true;
            }
            break;
        case IFA_FLAGS:
            // A four-byte IFA_FLAGS replaces the eight bits from ifa_flags, so flags above the
            // eighth bit, such as IFA_F_DADFAILED where it lies there, are seen.
            if (size == sizeof(uint32_t)) std::memcpy(&flags, RTA_DATA(attribute), size);
            break;
        case IFA_CACHEINFO:
            if (size >= sizeof(ifa_cacheinfo)) {
                ifa_cacheinfo info{};
                std::memcpy(&info, RTA_DATA(attribute), sizeof info);
                // A preferred lifetime of zero counts as deprecated, just as IFA_F_DEPRECATED does
                // below; either one is enough.
                if (info.ifa_prefered == 0) entry.Deprecated = true;
            }
            break;
        default:
            break;
        }
    }
    // Without a correctly sized address the message is dropped, even if Deprecated was already set
    // on entry.
    if (!haveAddress) return false;
    entry.PrefixLength = message->ifa_prefixlen;
    entry.Temporary = (flags & IFA_F_TEMPORARY) != 0;
    entry.Deprecated = entry.Deprecated || (flags & IFA_F_DEPRECATED) != 0;
    entry.Tentative = (flags & (IFA_F_TENTATIVE | IFA_F_DADFAILED)) != 0;
    entry.InterfaceIndex = message->ifa_index;
    char name[IF_NAMESIZE] = {};
    // When the index has no name, Interface keeps its default value.
    if (::if_indextoname(message->ifa_index, name) != nullptr) entry.Interface = name;
    return true;
}

// Appends to addresses; on any failure it clears them and sets error to a positive errno value.
bool DumpAddresses(std::vector<CInterfaceAddress>& addresses, int& error) {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        error = errno;
        return false;
    }
    struct {
        nlmsghdr Header;
        ifaddrmsg Message;
    } request{};
    request.Header.nlmsg_len = NLMSG_LENGTH(sizeof(ifaddrmsg));
    request.Header.nlmsg_type = RTM_GETADDR;
    request.Header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.Header.nlmsg_seq = 1;
    request.Message.ifa_family = AF_INET6;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &request, request.Header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
        error = errno;
        ::close(fd);
        return false;
    }
    // Large enough for any message the kernel sends in one piece.
    std::vector<char> buffer(32768);
    for (;;) {
        ssize_t received;
        do {
            received = ::recv(fd, buffer.data(), buffer.size(), 0);
        } while (received < 0 && errno == EINTR);
        // A zero-byte receive before NLMSG_DONE means the dump ended incomplete; it is reported as
        // EIO.
        if (received <= 0) {
            error = received < 0 ? errno : EIO;
            ::close(fd);
            addresses.clear();
            return false;
        }
        int left = static_cast<int>(received);
        // One receive may carry several messages, and the dump may span several receives; the loop
        // only ends at NLMSG_DONE or an error.
        for (const auto* header = reinterpret_cast<const nlmsghdr*>(buffer.data()); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE) {
                ::close(fd);
                return true;
            }
            if (header->nlmsg_type == NLMSG_ERROR) {
                const auto* failure = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
                // The kernel reports a negative errno; any other value is reported as EIO.
                error = failure->error < 0 ? -failure->error : EIO;
                ::close(fd);
                addresses.clear();
                return false;
            }
            CInterfaceAddress entry;
            // Messages that are not IPv6 RTM_NEWADDR are skipped without ending the dump.
            if (ReadAddressMessage(header, entry)) addresses.push_back(entry);
        }
    }
}

#endif

class CPosixInterfaceAddresses : public IInterfaceAddresses {
public:
    // The list and error are reset first, so nothing from an earlier call remains; off Linux the
    // call always fails with ENOSYS.
    bool ListIPv6(std::vector<CInterfaceAddress>& addresses, int& error) override {
        addresses.clear();
        error = 0;
#ifdef __linux__
        return DumpAddresses(addresses, error);
#else
        error = ENOSYS;
        return false;
#endif
    }
};

}  // namespace

IInterfaceAddresses& SystemInterfaceAddresses() {
    // One function-local instance serves every caller; its construction on first use is
    // thread-safe in C++11.
    static CPosixInterfaceAddresses addresses;
    return addresses;
}

}  // namespace plat
