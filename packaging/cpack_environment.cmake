# Read by CPack before it installs anything: every tool it runs, the strip
# of primi.exe's time stamp too, takes its times from SOURCE_DATE_EPOCH.
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_PRIMI_SOURCE_DATE_EPOCH})
