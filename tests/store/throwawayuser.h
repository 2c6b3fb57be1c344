#pragma once

#include <cstdlib>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>

// A user of its own, with a group of its own, for what only another user
// shows (a folder the user may not write, another user's file); removed at
// the end. Only root can make one: otherwise uid() is empty.
class ThrowawayUser {
public:
    // `alsoIn`: the name of another group the user is a member of.
    explicit ThrowawayUser(const std::string& tag, const std::string& alsoIn = "")
        : name_("tarvik" + tag + std::to_string(::getpid())) {
        const std::string groups = alsoIn.empty() ? "" : " -G " + alsoIn;
        if (::geteuid() != 0 ||
            std::system(("useradd -M -U" + groups + " " + name_ + " 2>/dev/null").c_str()) != 0) {
            return;
        }
        if (const passwd* entry = ::getpwnam(name_.c_str())) {
            uid_ = entry->pw_uid;
            gid_ = entry->pw_gid;
        }
    }
    ~ThrowawayUser() {
        if (uid_) {
            [[maybe_unused]] const int removed = std::system(("userdel " + name_).c_str());
        }
    }
    ThrowawayUser(const ThrowawayUser&) = delete;
    ThrowawayUser& operator=(const ThrowawayUser&) = delete;

    const std::string& name() const { return name_; }
    std::optional<uid_t> uid() const { return uid_; }
    gid_t gid() const { return gid_; }

private:
    std::string name_;
    std::optional<uid_t> uid_;
    gid_t gid_ = 0;
};

// Turns this process (a child forked for it) into the user `uid`, with the
// user's groups.
inline bool becomeUser(uid_t uid) {
    const passwd* entry = ::getpwuid(uid);
    return entry != nullptr && ::initgroups(entry->pw_name, entry->pw_gid) == 0 &&
           ::setgid(entry->pw_gid) == 0 && ::setuid(uid) == 0;
}
