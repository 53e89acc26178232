#pragma once
// The settings that say where the applicant's key is and how its password
// and PIN are asked for: a software key file or a token, the password and PIN
// once entered, whether they were entered, and how often they are asked again
// (level 0: never again once entered). The signing component and the
// submission component publish them under the same names.
#include "framework/Rtti.h"

#include <cstdint>
#include <string>

namespace submission {

class TSecuritySettings {
public:
    bool GetSoftwareSecurity() const { return softwareSecurity_; }
    void SetSoftwareSecurity(bool v) { softwareSecurity_ = v; }
    std::string GetSoftwareKeyFileName() const { return softwareKeyFileName_; }
    void SetSoftwareKeyFileName(const std::string& v) { softwareKeyFileName_ = v; }
    std::string GetSecurityPassword() const { return securityPassword_; }
    void SetSecurityPassword(const std::string& v) { securityPassword_ = v; }
    bool GetEnterSecurityPassword() const { return enterSecurityPassword_; }
    void SetEnterSecurityPassword(bool v) { enterSecurityPassword_ = v; }
    int32_t GetSecurityPasswordLevel() const { return securityPasswordLevel_; }
    void SetSecurityPasswordLevel(int32_t v) { securityPasswordLevel_ = v; }
    std::string GetSecurityPin() const { return securityPin_; }
    void SetSecurityPin(const std::string& v) { securityPin_ = v; }
    bool GetEnterSecurityPin() const { return enterSecurityPin_; }
    void SetEnterSecurityPin(bool v) { enterSecurityPin_ = v; }
    int32_t GetSecurityPinLevel() const { return securityPinLevel_; }
    void SetSecurityPinLevel(int32_t v) { securityPinLevel_ = v; }

protected:
    // Each component has its own first level for the password and the PIN.
    explicit TSecuritySettings(int32_t level) : securityPasswordLevel_(level), securityPinLevel_(level) {}
    ~TSecuritySettings() = default;

    bool softwareSecurity_ = false;
    std::string softwareKeyFileName_;
    std::string securityPassword_;
    bool enterSecurityPassword_ = false;
    int32_t securityPasswordLevel_;
    std::string securityPin_;
    bool enterSecurityPin_ = false;
    int32_t securityPinLevel_;
};

// The block's rows for the class table of C, a component that has the block.
template <class C>
fw::TRows<C> SecuritySettingsRows()
{
    namespace p = fw::prop;
    return fw::TRows<C> {
        p::Boolean<C>("SoftwareSecurity", &C::GetSoftwareSecurity, &C::SetSoftwareSecurity),
        p::String<C>("SoftwareKeyFileName", &C::GetSoftwareKeyFileName, &C::SetSoftwareKeyFileName),
        p::String<C>("SecurityPassword", &C::GetSecurityPassword, &C::SetSecurityPassword),
        p::Boolean<C>("EnterSecurityPassword", &C::GetEnterSecurityPassword, &C::SetEnterSecurityPassword),
        p::Integer<C>("SecurityPasswordLevel", &C::GetSecurityPasswordLevel, &C::SetSecurityPasswordLevel),
        p::String<C>("SecurityPin", &C::GetSecurityPin, &C::SetSecurityPin),
        p::Boolean<C>("EnterSecurityPin", &C::GetEnterSecurityPin, &C::SetEnterSecurityPin),
        p::Integer<C>("SecurityPinLevel", &C::GetSecurityPinLevel, &C::SetSecurityPinLevel),
    };
}

} // namespace submission
