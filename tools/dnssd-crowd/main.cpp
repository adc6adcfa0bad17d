// dnssd-crowd: many services on the local network at once, as a crowded network announces them.
//
//   dnssd-crowd <type> <count> <first-address> [<port>]
//
// Publishes <count> services "crowd-<i>;box;Y" of the type, at the port (12300 unless given), whose
// TXT record is the one string "3.5|3500": each on a host of its own, "crowd-<i>.local", at the IPv4
// addresses that follow <first-address> one by one, or all on this computer when <first-address> is
// "-". The daemon's limits on one client (1,024 objects) and on one entry group (32 entries) are
// kept: a host and its service make one group, and a client holds 500 of them, published once the
// daemon has published the 500 before. Prints "established <count>" once the daemon has published
// them all, "failed <error>" when it refused one, and runs until its standard input ends.
#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-common/simple-watch.h>
#include <avahi-common/watch.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kGroupsPerClient = 500;

struct Crowd
{
    AvahiSimplePoll *poll = nullptr;
    std::string type;
    int count = 0;
    uint32_t first = 0; // host order; 0: the services are this computer's
    uint16_t port = 12300;
    int established = 0;
    int published = 0; // hosts handed to the daemon so far
    bool failed = false;
    std::vector<AvahiClient *> clients;
};

bool publishMore(Crowd &crowd);

void stop(Crowd &crowd, const char *what, int error)
{
    if (!crowd.failed)
        std::printf("failed %s: %s\n", what, avahi_strerror(error));
    std::fflush(stdout);
    crowd.failed = true;
    avahi_simple_poll_quit(crowd.poll);
}

void groupState(AvahiEntryGroup *group, AvahiEntryGroupState state, void *userdata)
{
    auto &crowd = *static_cast<Crowd *>(userdata);
    if (state == AVAHI_ENTRY_GROUP_ESTABLISHED && ++crowd.established == crowd.count) {
        std::printf("established %d\n", crowd.count);
        std::fflush(stdout);
    } else if (state == AVAHI_ENTRY_GROUP_ESTABLISHED && crowd.established == crowd.published) {
        publishMore(crowd);
    } else if (state == AVAHI_ENTRY_GROUP_COLLISION || state == AVAHI_ENTRY_GROUP_FAILURE) {
        stop(crowd, "a group", avahi_client_errno(avahi_entry_group_get_client(group)));
    }
}

// Publishes the hosts [from, to) through this client.
bool publish(Crowd &crowd, AvahiClient *client, int from, int to)
{
    for (int i = from; i < to; ++i) {
        AvahiEntryGroup *group = avahi_entry_group_new(client, groupState, &crowd);
        if (!group) {
            stop(crowd, "a new group", avahi_client_errno(client));
            return false;
        }
        const std::string host = "crowd-" + std::to_string(i) + ".local";
        const std::string name = "crowd-" + std::to_string(i) + ";box;Y";
        AvahiAddress address{};
        address.proto = AVAHI_PROTO_INET;
        address.data.ipv4.address = htonl(crowd.first + uint32_t(i));
        int error = crowd.first == 0
                        ? AVAHI_OK
                        : avahi_entry_group_add_address(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET,
                                                        AvahiPublishFlags(0), host.c_str(), &address);
        if (error == AVAHI_OK)
            error = avahi_entry_group_add_service(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET,
                                                  AvahiPublishFlags(0), name.c_str(), crowd.type.c_str(),
                                                  nullptr, crowd.first == 0 ? nullptr : host.c_str(),
                                                  crowd.port, "3.5|3500", nullptr);
        if (error == AVAHI_OK)
            error = avahi_entry_group_commit(group);
        if (error != AVAHI_OK) {
            stop(crowd, host.c_str(), error);
            return false;
        }
    }
    return true;
}

void clientState(AvahiClient *, AvahiClientState state, void *userdata)
{
    auto &crowd = *static_cast<Crowd *>(userdata);
    if (state == AVAHI_CLIENT_FAILURE)
        stop(crowd, "the client", AVAHI_ERR_DISCONNECTED);
}

// The next ones, through a client of their own.
bool publishMore(Crowd &crowd)
{
    const int from = crowd.published;
    const int to = std::min(crowd.count, from + kGroupsPerClient);
    if (from >= to || crowd.failed)
        return false;
    int error = AVAHI_OK;
    AvahiClient *client =
        avahi_client_new(avahi_simple_poll_get(crowd.poll), AvahiClientFlags(0), clientState, &crowd, &error);
    if (!client) {
        stop(crowd, "a new client", error);
        return false;
    }
    crowd.clients.push_back(client);
    crowd.published = to;
    return publish(crowd, crowd.clients.back(), from, to);
}

void input(AvahiWatch *, int fd, AvahiWatchEvent, void *userdata)
{
    char bytes[256];
    if (::read(fd, bytes, sizeof bytes) <= 0)
        avahi_simple_poll_quit(static_cast<Crowd *>(userdata)->poll);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: dnssd-crowd <type> <count> <first-address> [<port>]\n");
        return 2;
    }
    Crowd crowd;
    crowd.type = argv[1];
    crowd.count = std::atoi(argv[2]);
    in_addr first{};
    if (crowd.count < 1 || (std::string(argv[3]) != "-" && ::inet_pton(AF_INET, argv[3], &first) != 1)) {
        std::fprintf(stderr, "dnssd-crowd: a count above 0 and an IPv4 address, please\n");
        return 2;
    }
    crowd.first = ntohl(first.s_addr);
    if (argc > 4)
        crowd.port = uint16_t(std::atoi(argv[4]));
    crowd.poll = avahi_simple_poll_new();
    const AvahiPoll *api = avahi_simple_poll_get(crowd.poll);
    AvahiWatch *stdinWatch = api->watch_new(api, STDIN_FILENO, AVAHI_WATCH_IN, input, &crowd);
    publishMore(crowd);
    if (!crowd.failed)
        avahi_simple_poll_loop(crowd.poll);
    api->watch_free(stdinWatch);
    for (AvahiClient *client : crowd.clients)
        avahi_client_free(client);
    avahi_simple_poll_free(crowd.poll);
    return crowd.failed ? 1 : 0;
}
