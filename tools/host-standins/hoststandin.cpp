// Linux stand-ins for the macOS host commands the client runs.
//
// One program serves every command; it is installed under each command's
// name (networksetup, route, stat, chmod, chown, osascript, dscacheutil,
// killall, open) and acts by the name it was started under. State lives in a
// JSON file named by DRAVIK_HOST_STATE (default: state.json beside the
// program), so tests can prepare it and read back what was set. Every call is
// recorded under "calls" as [command, arg, ...].
//
// Switches in the state file:
//   "fail": {"<command> <first-arg>": exit, "<command> <first-arg> <service>": exit, "<command>": exit}
//   "osascriptRefuse": true      the administrator prompt is refused (exit 1)
//   "dnsNeedsAdmin": true        (default) -setdnsservers fails unless privileged
//   "defaultInterface": "en0"    device of the default route; null for none
//   "stat": {"/path": "root:admin -rwsr-xr-x"}   answers of stat -f
//   "delayMs": 500               every call takes this long before it acts (a
//                                slow host); read without the lock, so calls
//                                running side by side wait side by side
//   "delays": {"osascript": 4000}  per command, over "delayMs" (a user slow to
//                                answer the administrator prompt)

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

// Shared by both listing options. One follows it with a newline, the other with the blank line
// that opens its first entry, so the text itself carries no line end.
const char *kHeading = "An asterisk (*) denotes that a network service is disabled.";

std::string selfDir()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

std::string statePath()
{
    // A variable that is set but empty counts as unset.
    const char *env = std::getenv("DRAVIK_HOST_STATE");
    return env && *env ? std::string(env) : selfDir() + "/state.json";
}

bool privileged()
{
    // runPrivileged sets this variable before it starts the shell, so commands below that shell
    // inherit it. Values other than exactly "1" leave the call unprivileged.
    const char *env = std::getenv("DRAVIK_HOST_PRIVILEGED");
    return env && std::string(env) == "1";
}

Json service(const std::string &name, const std::string &device, bool enabled = true)
{
    // One switched-off proxy entry is copied into all three proxy kinds, so the getters find
    // server, port and enabled even before anything was set.
    Json off = {{"server", ""}, {"port", 0}, {"enabled", false}};
    return Json{{"name", name}, {"device", device}, {"enabled", enabled}, {"web", off}, {"secureweb", off},
                {"socks", off}, {"autoproxy", false}, {"bypass", Json::array()}, {"dns", Json::array()}};
}

Json defaultState()
{
    // Serves twice: as the whole state when there is no usable file, and as the source of missing
    // top-level keys. The delays and "lastAdminCommand" are left out, since they are looked up or
    // written without needing a default.
    return Json{{"services", Json::array({service("Wi-Fi", "en0"), service("Thunderbolt Bridge", "bridge0"), service("Bluetooth PAN", "en5", false)})},
                {"defaultInterface", "en0"},
                {"dnsNeedsAdmin", true},
                {"osascriptRefuse", false},
                {"fail", Json::object()},
                {"stat", Json::object()},
                {"adminPrompts", 0},
                {"calls", Json::array()}};
}

// The state file, locked for the whole call.
class State {
public:
    State()
    {
        fs::create_directories(fs::absolute(statePath()).parent_path());
        // The lock is on a file of its own because the destructor replaces the state file by
        // rename. A lock held on the state file would stay with the old, replaced file, and the
        // next caller would lock a different one.
        m_lock = ::open((statePath() + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
        if (m_lock >= 0)
            ::flock(m_lock, LOCK_EX);
        std::ifstream in(statePath());
        // Parsing without exceptions turns malformed text into a discarded value, which is no
        // object. A missing, broken or non-object file thus ends up as the default state, and the
        // destructor writes that back.
        data = in ? Json::parse(in, nullptr, false) : Json();
        if (!data.is_object())
            data = defaultState();
        const Json defaults = defaultState();
        // Fills gaps at the top level only, so a test may write just {"dnsNeedsAdmin": false} and
        // still get the three default services. A key present with null counts as present, which
        // keeps "defaultInterface": null meaning no interface.
        for (auto it = defaults.begin(); it != defaults.end(); ++it)
            if (!data.contains(it.key()))
                data[it.key()] = it.value();
    }
    ~State()
    {
        // The new text goes to a temporary file and is renamed over the old one, so
        // waitAsASlowHost, which reads without the lock, sees either the old or the new state
        // whole. The inner block closes the stream first; otherwise the rename could publish text
        // still in the buffer. The lock is released last, so the next call reads the finished
        // state.
        const std::string tmp = statePath() + ".tmp";
        {
            std::ofstream out(tmp);
            out << data.dump(1);
        }
        fs::rename(tmp, statePath());
        if (m_lock >= 0) {
            ::flock(m_lock, LOCK_UN);
            ::close(m_lock);
        }
    }
    Json data;

private:
    int m_lock = -1;
};

int invalid()
{
    std::cerr << "** Error: The parameters were not valid.\n";
    return 4;
}

Json *findService(Json &state, const std::string &name)
{
    // The pointer leads into the state itself, so edits through it are saved. It holds as long as
    // the services array isn't resized; networksetup changes entries but adds and removes none.
    for (auto &s : state["services"])
        if (s["name"] == name)
            return &s;
    return nullptr;
}

// Guards std::stoi against text without a number: "", "-1" and "80a" are all refused.
bool isDigits(const std::string &s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

int networksetup(Json &state, const std::vector<std::string> &args)
{
    if (args.empty())
        return invalid();
    const std::string &opt = args[0];
    if (opt == "-listallnetworkservices") {
        std::cout << kHeading << "\n";
        // Disabled services are listed too, marked by a leading asterisk: by default the last line
        // is "*Bluetooth PAN". A caller must strip the mark before using the name, as findService
        // compares it exactly.
        for (auto &s : state["services"])
            std::cout << (s["enabled"].get<bool>() ? "" : "*") << s["name"].get<std::string>() << "\n";
        return 0;
    }
    if (opt == "-listnetworkserviceorder") {
        std::cout << kHeading;
        int i = 0;
        for (auto &s : state["services"]) {
            const std::string name = s["name"];
            // The number counts disabled services as well, giving "(3) *Bluetooth PAN" by default.
            // The hardware port repeats the service name without the asterisk.
            std::cout << "\n\n(" << ++i << ") " << (s["enabled"].get<bool>() ? "" : "*") << name << "\n(Hardware Port: " << name
                      << ", Device: " << s["device"].get<std::string>() << ")";
        }
        std::cout << "\n";
        return 0;
    }
    // The options from here on act on one service, named by the second argument. An unknown option
    // with a known service falls through to the last line, while an unknown service is reported
    // first.
    if (args.size() < 2)
        return invalid();
    Json *svc = findService(state, args[1]);
    if (!svc) {
        std::cerr << args[1] << " is not a recognized network service.\n";
        return 4;
    }
    Json &s = *svc;
    // Maps the set, state and get forms of an option to the one key they share in the service.
    // Callers check the option beforehand, so the empty result isn't used as a key.
    auto kind = [&](const std::string &o) -> std::string {
        if (o == "-setwebproxy" || o == "-setwebproxystate" || o == "-getwebproxy")
            return "web";
        if (o == "-setsecurewebproxy" || o == "-setsecurewebproxystate" || o == "-getsecurewebproxy")
            return "secureweb";
        if (o == "-setsocksfirewallproxy" || o == "-setsocksfirewallproxystate" || o == "-getsocksfirewallproxy")
            return "socks";
        return {};
    };
    if (opt == "-setwebproxy" || opt == "-setsecurewebproxy" || opt == "-setsocksfirewallproxy") {
        if (args.size() < 4 || !isDigits(args[3]))
            return invalid();
        // Setting a server also switches the proxy on, replacing the whole entry, so no separate
        // state call is needed.
        s[kind(opt)] = Json{{"server", args[2]}, {"port", std::stoi(args[3])}, {"enabled", true}};
        return 0;
    }
    if (opt == "-setwebproxystate" || opt == "-setsecurewebproxystate" || opt == "-setsocksfirewallproxystate" || opt == "-setautoproxystate") {
        if (args.size() != 3 || (args[2] != "on" && args[2] != "off"))
            return invalid();
        // Just the flag changes. Server and port survive "off", so a later "on" brings the same
        // proxy back.
        if (opt == "-setautoproxystate")
            s["autoproxy"] = args[2] == "on";
        else
            s[kind(opt)]["enabled"] = args[2] == "on";
        return 0;
    }
    if (opt == "-getwebproxy" || opt == "-getsecurewebproxy" || opt == "-getsocksfirewallproxy") {
        const Json &p = s[kind(opt)];
        std::cout << "Enabled: " << (p["enabled"].get<bool>() ? "Yes" : "No") << "\nServer: " << p["server"].get<std::string>()
                  << "\nPort: " << p["port"].get<int>() << "\nAuthenticated Proxy Enabled: 0\n";
        return 0;
    }
    if (opt == "-setproxybypassdomains") {
        std::vector<std::string> domains(args.begin() + 2, args.end());
        // The single word "Empty" clears the list; otherwise the given domains replace the old
        // list rather than adding to it.
        s["bypass"] = (domains.size() == 1 && domains[0] == "Empty") ? Json::array() : Json(domains);
        return 0;
    }
    if (opt == "-getdnsservers") {
        // An empty list is reported as a sentence with exit 0, so a caller has to tell this text
        // from an address.
        if (s["dns"].empty())
            std::cout << "There aren't any DNS Servers set on " << s["name"].get<std::string>() << ".\n";
        for (auto &d : s["dns"])
            std::cout << d.get<std::string>() << "\n";
        return 0;
    }
    if (opt == "-setdnsservers") {
        // The check comes before any change, so a refused call leaves the servers as they were.
        // The same command succeeds when it runs under osascript, whose child carries the
        // privileged mark.
        if (state.value("dnsNeedsAdmin", true) && !privileged()) {
            std::cerr << "You need administrator privileges to change DNS settings.\n";
            return 14;
        }
        std::vector<std::string> servers(args.begin() + 2, args.end());
        s["dns"] = (servers.size() == 1 && servers[0] == "Empty") ? Json::array() : Json(servers);
        return 0;
    }
    return invalid();
}

int route(Json &state, const std::vector<std::string> &args)
{
    if (args == std::vector<std::string>{"-n", "get", "default"}) {
        std::cout << "   route to: default\ndestination: default\n       mask: default\n    gateway: 192.168.1.1\n";
        // With a null interface the line is left out but the exit code stays 0, so callers must
        // look for the line rather than rely on failure.
        if (state["defaultInterface"].is_string())
            std::cout << "  interface: " << state["defaultInterface"].get<std::string>() << "\n";
        std::cout << "      flags: <UP,GATEWAY,DONE,STATIC,PRCLONING>\n";
        return 0;
    }
    std::cerr << "route: bad command\n";
    return 1;
}

std::string modeString(mode_t mode)
{
    std::string m = S_ISDIR(mode) ? "d" : "-";
    const char *rwx = "rwx";
    // Walks the nine permission bits from the owner's read bit down, and (8 - i) % 3 picks the
    // letter: for 0755 this gives "rwxr-xr-x" after the type character.
    for (int i = 8; i >= 0; --i)
        m += (mode & (1 << i)) ? rwx[(8 - i) % 3] : '-';
    // Index 3 is the owner's execute place, so 04755 reads "-rwsr-xr-x". A capital S shows setuid
    // without execute permission.
    if (mode & S_ISUID)
        m[3] = (mode & S_IXUSR) ? 's' : 'S';
    return m;
}

int statCmd(Json &state, const std::vector<std::string> &args)
{
    if (args.size() != 3 || args[0] != "-f") {
        std::cerr << "usage: stat -f format file\n";
        return 1;
    }
    const std::string &path = args[2];
    // A prepared or recorded answer wins over the file on disk and is printed as it stands,
    // whatever format was asked for.
    if (state["stat"].contains(path)) {
        std::cout << state["stat"][path].get<std::string>() << "\n";
        return 0;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        std::cerr << "stat: " << path << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    const passwd *pw = getpwuid(st.st_uid);
    const group *gr = getgrgid(st.st_gid);
    std::string out = args[1];
    auto replace = [&](const std::string &from, const std::string &to) {
        for (size_t pos; (pos = out.find(from)) != std::string::npos;)
            out.replace(pos, from.size(), to);
    };
    // Owner and group fall back to their numbers when the system has no name for them. With
    // "%Su:%Sg %Sp" a root-owned 0755 file gives "root:root -rwxr-xr-x"; other placeholders stay
    // unexpanded.
    replace("%Su", pw ? pw->pw_name : std::to_string(st.st_uid));
    replace("%Sg", gr ? gr->gr_name : std::to_string(st.st_gid));
    replace("%Sp", modeString(st.st_mode));
    std::cout << out << "\n";
    return 0;
}

void setStat(Json &state, const std::string &path, const std::string &owner, bool setuid)
{
    // Ownership and mode are changed in the recorded answer, not on disk. Starting from this
    // default, chown to root:admin gives "root:admin -rwxr-xr-x", and chmod +sx then gives
    // "root:admin -rwsr-xr-x". Each call keeps the half it doesn't set, so the two may come in
    // either order.
    std::string current = state["stat"].contains(path) ? state["stat"][path].get<std::string>() : std::string("staff:staff -rwxr-xr-x");
    const auto space = current.find(' ');
    std::string who = current.substr(0, space), mode = current.substr(space + 1);
    if (!owner.empty())
        who = owner;
    if (setuid && mode.size() > 3)
        mode[3] = 's';
    state["stat"][path] = who + " " + mode;
}

int chmodCmd(Json &state, const std::vector<std::string> &args)
{
    // Other forms of chmod succeed without effect, though main has already recorded the call.
    if (args.size() == 2 && args[0] == "+sx") {
        if (!privileged()) {
            std::cerr << "chmod: Operation not permitted\n";
            return 1;
        }
        setStat(state, args[1], {}, true);
    }
    return 0;
}

int chownCmd(Json &state, const std::vector<std::string> &args)
{
    if (args.size() == 2) {
        if (!privileged()) {
            std::cerr << "chown: Operation not permitted\n";
            return 1;
        }
        setStat(state, args[1], args[0], false);
    }
    return 0;
}

// Returns the command to run privileged, or an exit code.
int osascript(Json &state, const std::vector<std::string> &args, std::string &command)
{
    // The quoted part accepts backslash pairs, so an escaped quote doesn't end the command. The
    // whole argument must match, including the request for administrator privileges.
    static const std::regex script(R"re(^do shell script "((?:[^"\\]|\\.)*)" with administrator privileges$)re");
    std::smatch m;
    if (args.size() != 2 || args[0] != "-e" || !std::regex_match(args[1], m, script)) {
        std::cerr << "osascript: syntax error\n";
        return 1;
    }
    // Counted before the refusal check, so refused prompts are counted too, while malformed
    // scripts are not.
    state["adminPrompts"] = state.value("adminPrompts", 0) + 1;
    if (state.value("osascriptRefuse", false)) {
        std::cerr << "execution error: User canceled. (-128)\n";
        return 1;
    }
    const std::string escaped = m[1];
    // Undoes the quoting in one pass: a backslash is dropped and the character after it is kept,
    // so \" becomes " and a doubled backslash becomes one.
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '\\' && i + 1 < escaped.size())
            ++i;
        command += escaped[i];
    }
    state["lastAdminCommand"] = command;
    // Not an exit code: it tells main that the command is ready to run once the state has been
    // released.
    return -1;
}

std::optional<int> failureFor(const Json &state, const std::string &command, const std::vector<std::string> &args)
{
    const Json &fails = state["fail"];
    // Keys go from most to least specific, so "networksetup -setwebproxy Wi-Fi" overrides
    // "networksetup -setwebproxy", which overrides "networksetup".
    std::vector<std::string> keys;
    if (args.size() > 1)
        keys.push_back(command + " " + args[0] + " " + args[1]);
    if (!args.empty())
        keys.push_back(command + " " + args[0]);
    keys.push_back(command);
    for (const auto &k : keys)
        if (fails.contains(k))
            return fails[k].get<int>();
    return std::nullopt;
}

int runPrivileged(std::string command)
{
    const std::string dir = selfDir();
    const std::string macPath = "/usr/sbin/networksetup";
    for (size_t pos; (pos = command.find(macPath)) != std::string::npos;)
        command.replace(pos, macPath.size(), dir + "/networksetup");
    const char *path = std::getenv("PATH");
    const std::string newPath = dir + ":" + (path ? path : "/usr/bin:/bin");
    setenv("PATH", newPath.c_str(), 1);
    setenv("DRAVIK_HOST_PRIVILEGED", "1", 1);
    // Puts out anything still buffered ahead of the child's own output.
    std::cout.flush();
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Passes on the shell's exit code; a shell ended by a signal counts as 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// The slow host's delay: taken before the call acts, outside the state's
// lock (the state file is replaced whole, so reading it unlocked is safe).
void waitAsASlowHost(const std::string &command)
{
    std::ifstream in(statePath());
    if (!in)
        return;
    const Json data = Json::parse(in, nullptr, false);
    if (!data.is_object())
        return;
    // A per-command delay replaces the general one instead of adding to it, even when it is 0.
    // With "delayMs" 500 and "osascript" 4000, osascript waits 4000 ms and the networksetup it
    // starts waits another 500.
    long long ms = 0;
    if (data.contains("delayMs") && data["delayMs"].is_number_integer())
        ms = data["delayMs"].get<long long>();
    if (data.contains("delays") && data["delays"].is_object() && data["delays"].contains(command) &&
        data["delays"][command].is_number_integer())
        ms = data["delays"][command].get<long long>();
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

int main(int argc, char **argv)
{
    const std::string command = fs::path(argv[0]).filename().string();
    const std::vector<std::string> args(argv + 1, argv + argc);
    // A privileged command run by osascript is a call of its own and waits too.
    waitAsASlowHost(command);
    std::string privilegedCommand;
    int code = 0;
    {
        // The block bounds the lock: leaving it, also by the early return, saves the state and
        // lets the next call in.
        State state;
        Json call = Json::array({command});
        for (const auto &a : args)
            call.push_back(a);
        // Recorded before the failure check, so calls told to fail still appear in the list.
        state.data["calls"].push_back(call);
        // Tests whether an entry exists, not its value: an entry of 0 also skips the command and
        // exits with 0.
        if (auto failure = failureFor(state.data, command, args)) {
            std::cerr << command << ": failing as told\n";
            return *failure;
        }
        if (command == "networksetup")
            code = networksetup(state.data, args);
        else if (command == "route")
            code = route(state.data, args);
        else if (command == "stat")
            code = statCmd(state.data, args);
        else if (command == "chmod")
            code = chmodCmd(state.data, args);
        else if (command == "chown")
            code = chownCmd(state.data, args);
        else if (command == "osascript")
            code = osascript(state.data, args, privilegedCommand);
        else if (command == "dscacheutil" || command == "killall" || command == "open")
            code = 0;
        else {
            std::cerr << "unknown stand-in " << command << "\n";
            code = 127;
        }
    }
    if (code == -1)
        return runPrivileged(privilegedCommand);
    return code;
}
