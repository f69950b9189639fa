# Shell helpers shared by the benchmark scripts (sourced, not run).

# Installs the Debian packages named, if any, with apt-get (through sudo when
# not root): the comparisons need other renderers, GNU time and icon themes.
install_packages() {
  [ $# -gt 0 ] || return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}
