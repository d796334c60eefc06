// Program places on Windows: each part of the path, from the program up to the drive's root,
// must be owned by SYSTEM, Administrators or TrustedInstaller (or by the place's own owner, when
// that one is trusted too) and let no one else change it.
#include "windows/program_trust_windows.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <vector>

#include "mirabex/hal/os_error.h"
#include "mirabex/hal/program_trust.h"
#include "mirabex/hal/wide.h"

namespace mirabex::hal {

namespace windows_backend {

namespace {

constexpr wchar_t kTrustedInstaller[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

std::string sid_text(PSID sid) {
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return "?";
    std::string out = narrow(text);
    LocalFree(text);
    return out;
}

bool is_trusted(PSID sid) {
    if (IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) return true;
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return false;
    const bool installer = std::wstring_view(text) == kTrustedInstaller;
    LocalFree(text);
    return installer;
}

// Entries that stand for whoever creates or owns the object: CREATOR OWNER and CREATOR GROUP
// only take effect when inherited, OWNER RIGHTS applies to the owner, checked on its own.
bool stands_for_owner(PSID sid) {
    return IsWellKnownSid(sid, WinCreatorOwnerSid) || IsWellKnownSid(sid, WinCreatorGroupSid) ||
           IsWellKnownSid(sid, WinCreatorOwnerRightsSid);
}

ACCESS_MASK changing_rights(PlaceRole role) {
    // Renaming, removing or re-securing what is on the path, or taking it over.
    ACCESS_MASK rights = FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;
    // The program itself, or its folder: new content, or a library planted beside the program.
    if (role == PlaceRole::Holder) rights |= FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_WRITE;
    return rights;
}

}  // namespace

std::optional<std::string> untrusted_writer(PSECURITY_DESCRIPTOR descriptor, PlaceRole role, PSID also_trusted) {
    const auto trusted = [also_trusted](PSID sid) {
        return is_trusted(sid) || (also_trusted != nullptr && EqualSid(sid, also_trusted));
    };
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || owner == nullptr) return std::string("?");
    // The owner may always rewrite the DACL.
    if (!trusted(owner)) return sid_text(owner);
    BOOL present = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)) return std::string("?");
    if (!present || dacl == nullptr) return std::string("S-1-1-0");
    const ACCESS_MASK rights = changing_rights(role);
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry)) return std::string("?");
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
        switch (header->AceType) {
            case ACCESS_ALLOWED_ACE_TYPE:
            case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
                const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
                PSID sid = const_cast<DWORD*>(&allowed->SidStart);
                if ((allowed->Mask & rights) != 0 && !stands_for_owner(sid) && !trusted(sid)) return sid_text(sid);
                break;
            }
            case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
            case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
                // Not used on files; not read, so not trusted.
                return std::string("?");
            default:
                break;  // denials and audits only take rights away
        }
    }
    return std::nullopt;
}

}  // namespace windows_backend

namespace {

using windows_backend::narrow;
using windows_backend::widen;

// "BUILTIN\Users (S-1-5-32-545)", or the SID alone when it names no account.
std::string account_text(const std::string& sid_text) {
    if (sid_text == "?") return "un compte non identifié";
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(widen(sid_text).c_str(), &sid)) return sid_text;
    wchar_t name[256], domain[256];
    DWORD name_size = 256, domain_size = 256;
    SID_NAME_USE use{};
    std::string out = sid_text;
    if (LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use)) {
        out = (domain_size > 0 ? narrow(domain) + "\\" : std::string()) + narrow(name) + " (" + sid_text + ")";
    }
    LocalFree(sid);
    return out;
}

// The part of `path` one folder up, or nullopt at a drive's root or a share's root.
std::optional<std::string> parent_of(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return std::nullopt;
    if (path.size() == 3 && path[1] == ':') return std::nullopt;  // "C:\"
    std::string parent = path.substr(0, slash);
    if (parent.size() == 2 && parent[1] == ':') return parent + "\\";
    // \\server\share is as far as a network path goes.
    if (path.rfind("\\\\", 0) == 0 && std::count(parent.begin(), parent.end(), '\\') < 3) return std::nullopt;
    return parent;
}

}  // namespace

std::optional<std::string> program_place_fault(const std::string& path, ProgramPlace place, PlaceTrust trust) {
    const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    if (!drive && path.rfind("\\\\", 0) != 0) return "chemin non absolu : " + path;
    if (path.rfind("\\\\?\\", 0) == 0 || path.rfind("\\\\.\\", 0) == 0) return "chemin non pris en charge : " + path;
    if ((path + "\\").find("\\.\\") != std::string::npos || (path + "\\").find("\\..\\") != std::string::npos) {
        return "chemin non canonique : " + path;
    }
    std::string part = path;
    while (part.size() > 3 && (part.back() == '\\' || part.back() == '/')) part.pop_back();
    // The owner of the folder programs are taken from (the place itself for a folder, the
    // file's folder for a file), when it is trusted too.
    BYTE owner_buffer[SECURITY_MAX_SID_SIZE];
    PSID trusted_owner = nullptr;
    if (trust == PlaceTrust::SystemAndOwner) {
        const std::string source = place == ProgramPlace::File ? parent_of(part).value_or(part) : part;
        PSID owner = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (GetNamedSecurityInfoW(widen(source).c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                  nullptr, nullptr, &descriptor) == ERROR_SUCCESS &&
            owner != nullptr && CopySid(sizeof owner_buffer, owner_buffer, owner)) {
            trusted_owner = owner_buffer;
        }
        LocalFree(descriptor);
    }
    for (int level = 0;; ++level) {
        const std::wstring wide = widen(part);
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return part + " : " + last_os_error_text();
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return part + " est un lien (point d'analyse)";
        const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (level == 0 && place == ProgramPlace::File && folder) return part + " n'est pas un fichier ordinaire";
        if (level == 0 && place == ProgramPlace::Folder && !folder) return part + " n'est pas un dossier";

        PSECURITY_DESCRIPTOR descriptor = nullptr;
        const DWORD read = GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT,
                                                 OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                                                 nullptr, nullptr, nullptr, &descriptor);
        if (read != ERROR_SUCCESS) return part + " : " + os_error_text(static_cast<int>(read));
        const bool holds_programs = level == 0 || (level == 1 && place == ProgramPlace::File);
        const auto writer = windows_backend::untrusted_writer(
            descriptor, holds_programs ? windows_backend::PlaceRole::Holder : windows_backend::PlaceRole::Ancestor,
            trusted_owner);
        LocalFree(descriptor);
        if (writer) return part + " est modifiable par " + account_text(*writer);

        const auto parent = parent_of(part);
        if (!parent) return std::nullopt;
        part = *parent;
    }
}

}  // namespace mirabex::hal
