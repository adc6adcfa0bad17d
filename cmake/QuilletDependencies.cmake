# Every library the program needs, found once; a missing one stops the configure step with the
# Debian package that provides it.
macro(quillet_require found what package)
    if(NOT ${found})
        message(FATAL_ERROR "Quillet needs ${what}: install the Debian package '${package}' "
                            "(or run scripts/install-deps.sh).")
    endif()
endmacro()

find_package(Qt6 6.4 QUIET COMPONENTS Core Gui Widgets Network Sql PrintSupport DBus Multimedia Test
             LinguistTools)
quillet_require(Qt6_FOUND "Qt 6 (Core, Gui, Widgets, Network, Sql, PrintSupport, DBus, Multimedia, Test, LinguistTools)"
                "qt6-base-dev qt6-multimedia-dev qt6-tools-dev qt6-l10n-tools")
foreach(component Widgets Network Sql PrintSupport DBus Multimedia Test LinguistTools)
    quillet_require(Qt6${component}_FOUND "Qt 6 ${component}" "qt6-base-dev qt6-multimedia-dev qt6-tools-dev")
endforeach()

find_package(pugixml QUIET)
quillet_require(pugixml_FOUND "pugixml" "libpugixml-dev")

find_package(OpenSSL QUIET)
quillet_require(OPENSSL_FOUND "OpenSSL libcrypto" "libssl-dev")

# The archive window reads its lists through SQLite itself, on the connection of Qt's SQLite driver,
# which must use this same library (Debian's does).
find_package(SQLite3 QUIET)
quillet_require(SQLite3_FOUND "SQLite" "libsqlite3-dev")

# Look-alike names (Unicode's confusable skeletons); Qt's own text handling uses the same library.
find_package(ICU QUIET COMPONENTS uc i18n)
quillet_require(ICU_FOUND "ICU (uc, i18n)" "libicu-dev")

find_package(CURL QUIET)
quillet_require(CURL_FOUND "libcurl" "libcurl4-openssl-dev")

find_package(ZLIB QUIET)
quillet_require(ZLIB_FOUND "zlib" "zlib1g-dev")

find_package(PkgConfig QUIET)
quillet_require(PKG_CONFIG_FOUND "pkg-config" "pkg-config")
pkg_check_modules(DNSSD QUIET IMPORTED_TARGET avahi-compat-libdns_sd)
quillet_require(DNSSD_FOUND "the dns_sd compatibility library" "libavahi-compat-libdnssd-dev")
if(UNIX AND NOT APPLE)
    # Avahi stands behind DNS-SD here: the adapter speaks to it through its own client (dns_sd.h
    # stays for the test server).
    pkg_check_modules(AVAHI QUIET IMPORTED_TARGET avahi-client)
    quillet_require(AVAHI_FOUND "Avahi's client and common libraries" "libavahi-client-dev")
endif()
if(UNIX AND NOT APPLE)
    pkg_check_modules(LIBSECRET QUIET IMPORTED_TARGET libsecret-1)
    quillet_require(LIBSECRET_FOUND "libsecret" "libsecret-1-dev")
    # The scripting entry sets the bus library's own limits on its connection.
    pkg_check_modules(DBUS1 QUIET IMPORTED_TARGET dbus-1)
    quillet_require(DBUS1_FOUND "libdbus" "libdbus-1-dev")
endif()

# Spell checking as the user types: Hunspell and its dictionaries on Linux; elsewhere the text
# areas go unchecked when it is not there.
pkg_check_modules(HUNSPELL QUIET IMPORTED_TARGET GLOBAL hunspell)
if(UNIX AND NOT APPLE)
    quillet_require(HUNSPELL_FOUND "Hunspell" "libhunspell-dev")
endif()
