# Writes manifest.json beside the core executable with its SHA-256, which the
# app checks before it makes the core privileged.
#   cmake -DCORE=<path to dravikCore> -DOUT=<manifest.json> -P write_manifest.cmake
file(SHA256 "${CORE}" digest)
file(WRITE "${OUT}" "{\"coreSha256\":\"${digest}\"}\n")
