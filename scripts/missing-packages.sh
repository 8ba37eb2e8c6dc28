# Sourced by the install scripts: missing_packages fills the array need with the Debian
# packages of the array wanted whose probe is absent. Each entry of wanted is
# "PROBE PACKAGE": a PROBE starting with / is a file that must exist, any other a command.
missing_packages() {
  local entry probe package
  need=()
  for entry in "${wanted[@]}"; do
    probe=${entry% *}
    package=${entry#* }
    if [[ $probe == /* ]]; then
      [ -e "$probe" ] && continue
    else
      command -v "$probe" >/dev/null 2>&1 && continue
    fi
    need+=("$package")
  done
}
