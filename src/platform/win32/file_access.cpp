// May include: <windows.h>, <aclapi.h>, <io.h>, <cstdio>. Access lists of files and directories.
#include <windows.h>

#include <aclapi.h>
#include <cstdio>
#include <io.h>

#include "platform/file_access.h"
#include "platform/win32/wide_write.h"

namespace {

// Writing the data, adding to it (a directory: adding files or directories),
// or taking the right to: changing the access list or the owner.
constexpr ACCESS_MASK kWriteRights =
    FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_WRITE | GENERIC_ALL | WRITE_DAC | WRITE_OWNER;

// True for Everyone, the built-in Users and Authenticated Users. A grant to a single account or to
// another group does not count as letting others write.
bool IsWideGroup(PSID sid) {
    static const WELL_KNOWN_SID_TYPE kGroups[] = {WinWorldSid, WinBuiltinUsersSid, WinAuthenticatedUserSid};
    for (WELL_KNOWN_SID_TYPE group : kGroups) {
        if (IsWellKnownSid(sid, group)) return true;
    }
    return false;
}

// The entries in order: a right denied before it is granted stays denied.
bool AclLetsOthersWrite(PACL acl) {
    // Rights denied so far. If Users are denied FILE_WRITE_DATA (0x2) and then granted 0x6,
    // FILE_APPEND_DATA (0x4) is left and the answer is true; a grant of 0x2 alone leaves nothing,
    // and the walk goes on.
    ACCESS_MASK denied = 0;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(acl, i, &entry)) continue;
        const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
        // An inherit-only entry is there for a directory's children and does not apply to the
        // directory itself.
        if (header->AceFlags & INHERIT_ONLY_ACE) continue;
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
            const ACCESS_DENIED_ACE* deny = static_cast<const ACCESS_DENIED_ACE*>(entry);
            // The SID lies inside the entry and begins at SidStart, so the field's address is the
            // SID.
            if (IsWideGroup(reinterpret_cast<PSID>(const_cast<DWORD*>(&deny->SidStart)))) denied |= deny->Mask;
        } else if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            const ACCESS_ALLOWED_ACE* allow = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
            if (IsWideGroup(reinterpret_cast<PSID>(const_cast<DWORD*>(&allow->SidStart))) &&
                (allow->Mask & kWriteRights & ~denied) != 0) {
                return true;
            }
        }
    }
    return false;
}

class ListAccess : public FileAccess {
public:
    AccessModel Model() override { return AccessModel::kAccessLists; }
    bool RunsAsSuperuser() override { return false; }

    bool FileWriters(FILE* file, WriteAccess* access, uint32_t* error) override {
        // The stream still owns this handle, so it is not closed here. Asking by handle judges the
        // file that is open, even if its path now names another.
        HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        DWORD result = GetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                       nullptr, &descriptor);
        return Judge(result, descriptor, access, error);
    }

    bool DirectoryWriters(const char* path, WriteAccess* access, uint32_t* error) override {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        DWORD result = GetNamedSecurityInfoA(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                             nullptr, nullptr, &descriptor);
        return Judge(result, descriptor, access, error);
    }

private:
    // The common end of both queries, which return their error code directly; only a successful
    // one leaves a descriptor to free.
    static bool Judge(DWORD result, PSECURITY_DESCRIPTOR descriptor, WriteAccess* access, uint32_t* error) {
        if (result != ERROR_SUCCESS) {
            *error = result;
            return false;
        }
        // The access list points into the descriptor, so it is judged before the memory is freed.
        access->othersMayWrite = LetsOthersWrite(descriptor);
        LocalFree(descriptor);
        return true;
    }
};

}  // namespace

bool LetsOthersWrite(void* descriptor) {
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL acl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted)) return false;
    // No list at all gives everyone full access, while a list with zero entries grants nothing and
    // yields false below.
    if (!present || acl == nullptr) return true;
    return AclLetsOthersWrite(acl);
}

FileAccess& SystemFileAccess() {
    static ListAccess access;
    return access;
}
