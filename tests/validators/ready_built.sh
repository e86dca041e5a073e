# Sourced by the validators' scripts: ready_built TOOLS FILE prints the path of
# FILE among the ready-built validators in TOOLS (../shared/tools from the
# project's root, on development machines and in CI), or in the folder that
# QM_VALIDATOR_TOOLS names when the test runs; or, where it is not there, says
# so and ends the test with 77, CTest's skip.
ready_built() {
  local tool=${QM_VALIDATOR_TOOLS:-$1}/$2
  if [ ! -x "$tool" ]; then
    echo "SKIP: $tool is not here (the ready-built validators that development machines and CI have)" >&2
    exit 77
  fi
  echo "$tool"
}
