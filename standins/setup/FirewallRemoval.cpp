#include "standins/setup/FirewallRemoval.h"

#include "base/Handle.h"

#include <netfw.h>

#include <functional>
#include <initializer_list>

namespace setup {

namespace {

// More rules of one name than any installer makes; the bound ends the loop when the
// firewall reports success but keeps the rule.
constexpr int kMaxRulesOfOneName = 256;

bool IsNotFound(HRESULT result) {
    return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || result == HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

RemovalResult Failure(HRESULT result) { return {RemovalOutcome::Failed, result}; }

// What removing one entry from each profile came to: a failure anywhere wins, since the
// entry may remain there.
class ProfileOutcome {
public:
    void Add(HRESULT result) {
        if (SUCCEEDED(result))
            removed_ = true;
        else if (!IsNotFound(result) && SUCCEEDED(failure_))
            failure_ = result;
    }
    RemovalResult Result() const {
        if (FAILED(failure_)) return Failure(failure_);
        return {removed_ ? RemovalOutcome::Removed : RemovalOutcome::Absent, S_OK};
    }

private:
    bool removed_ = false;
    HRESULT failure_ = S_OK;
};

// Runs `remove` on the domain and the standard profile: the installer may have made
// the entry while the PC was in either network. Where the firewall does not give a
// profile by its type, its current profile stands for both.
RemovalResult ForEachProfile(const std::function<HRESULT(INetFwProfile*)>& remove) {
    base::ComApartment apartment;
    if (!apartment.IsUsable()) return Failure(apartment.Result());
    base::ComPtr<INetFwMgr> manager;
    HRESULT result = ::CoCreateInstance(__uuidof(NetFwMgr), nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(manager.Out()));
    if (FAILED(result)) return Failure(result);
    base::ComPtr<INetFwPolicy> policy;
    result = manager->get_LocalPolicy(policy.Out());
    if (FAILED(result)) return Failure(result);

    ProfileOutcome outcome;
    int profiles = 0;
    for (NET_FW_PROFILE_TYPE type : {NET_FW_PROFILE_DOMAIN, NET_FW_PROFILE_STANDARD}) {
        base::ComPtr<INetFwProfile> profile;
        if (FAILED(policy->GetProfileByType(type, profile.Out()))) continue;
        ++profiles;
        outcome.Add(remove(profile.Get()));
    }
    if (profiles == 0) {
        base::ComPtr<INetFwProfile> profile;
        result = policy->get_CurrentProfile(profile.Out());
        if (FAILED(result)) return Failure(result);
        outcome.Add(remove(profile.Get()));
    }
    return outcome.Result();
}

}  // namespace

RemovalResult RemoveAllowedApplication(const wchar_t* path) {
    if (path == nullptr || *path == 0) return {RemovalOutcome::Invalid, E_INVALIDARG};
    const base::UniqueBstr image(::SysAllocString(path));
    if (!image) return Failure(E_OUTOFMEMORY);
    return ForEachProfile([&](INetFwProfile* profile) {
        base::ComPtr<INetFwAuthorizedApplications> applications;
        const HRESULT result = profile->get_AuthorizedApplications(applications.Out());
        if (FAILED(result)) return result;
        return applications->Remove(image.Get());
    });
}

RemovalResult RemoveOpenPort(int protocol, int port) {
    if ((protocol != 0 && protocol != 1) || port < 1 || port > 65535) return {RemovalOutcome::Invalid, E_INVALIDARG};
    const NET_FW_IP_PROTOCOL ipProtocol = protocol == 0 ? NET_FW_IP_PROTOCOL_TCP : NET_FW_IP_PROTOCOL_UDP;
    return ForEachProfile([&](INetFwProfile* profile) {
        base::ComPtr<INetFwOpenPorts> ports;
        const HRESULT result = profile->get_GloballyOpenPorts(ports.Out());
        if (FAILED(result)) return result;
        return ports->Remove(port, ipProtocol);
    });
}

RemovalResult RemoveFirewallRules(const wchar_t* name) {
    if (name == nullptr || *name == 0) return {RemovalOutcome::Invalid, E_INVALIDARG};
    const base::UniqueBstr ruleName(::SysAllocString(name));
    if (!ruleName) return Failure(E_OUTOFMEMORY);
    base::ComApartment apartment;
    if (!apartment.IsUsable()) return Failure(apartment.Result());
    base::ComPtr<INetFwPolicy2> policy;
    HRESULT result =
        ::CoCreateInstance(__uuidof(NetFwPolicy2), nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(policy.Out()));
    if (FAILED(result)) return Failure(result);
    base::ComPtr<INetFwRules> rules;
    result = policy->get_Rules(rules.Out());
    if (FAILED(result)) return Failure(result);

    // Several rules may share a name, and Remove succeeds also when there is none, so
    // the rules are looked up one by one to remove them all and to tell whether any was
    // there. A firewall that cannot look a rule up gets one plain Remove.
    for (int removed = 0; removed < kMaxRulesOfOneName; ++removed) {
        base::ComPtr<INetFwRule> rule;
        result = rules->Item(ruleName.Get(), rule.Out());
        if (IsNotFound(result)) return {removed > 0 ? RemovalOutcome::Removed : RemovalOutcome::Absent, S_OK};
        if (FAILED(result)) {
            if (removed > 0) return Failure(result);
            result = rules->Remove(ruleName.Get());
            return FAILED(result) ? Failure(result) : RemovalResult{RemovalOutcome::Removed, S_OK};
        }
        result = rules->Remove(ruleName.Get());
        if (FAILED(result)) return Failure(result);
    }
    // The rule is still there after every Remove reported success.
    return Failure(HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
}

}  // namespace setup
