# The development image's entry point (.devcontainer/Dockerfile): it runs as root when a
# container starts, before the container's command. It installs the machine's network
# settings that came along (see machine-settings.sh) from the folder TAMREL_MACHINE_SETTINGS
# names, else /run/machine-settings, where the container script mounts them; the dev
# container names a folder in its workspace. Then it runs the command.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/machine-settings.sh"

settings=${TAMREL_MACHINE_SETTINGS:-/run/machine-settings}
[ ! -f "$settings/environment" ] || machine_settings_install "$settings" /home/developer
exec "$@"
