# Sourced by scripts/test-env.sh and tests/support/own-dnssd.sh: the configurations of the private
# system bus and avahi-daemon that both start, written into the folder given.
#   write_private_service_configs DIR   writes DIR/system-bus.conf (listening on DIR/system_bus_socket)
#                                       and DIR/avahi.conf (IPv4 on the veth qv0 only)
write_private_service_configs() {
    local dir=$1
    cat >"$dir/system-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
    cat >"$dir/avahi.conf" <<CONF
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=qv0
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-workstation=no
publish-hinfo=no
CONF
}
