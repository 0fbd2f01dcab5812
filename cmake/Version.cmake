# The version of the KZ tools: of `--version`, of the Debian package and of its
# changelog's latest entry. The programs' own screens and banners keep the
# version texts they always showed. Read by the main build and the fuzz build.
set(KZ_TOOLS_VERSION 1.31.1)
