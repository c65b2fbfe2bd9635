# Copies the files Ruffle needs at run time (loader, core scripts, WebAssembly
# and licences) from the npm package SOURCE to DEST, replacing what was there.
file(REMOVE_RECURSE ${DEST})
file(MAKE_DIRECTORY ${DEST})
file(GLOB files
    ${SOURCE}/ruffle.js ${SOURCE}/core.ruffle.*.js ${SOURCE}/*.wasm
    ${SOURCE}/LICENSE_* ${SOURCE}/package.json)
list(FILTER files EXCLUDE REGEX "\\.map$")
if(NOT files)
    message(FATAL_ERROR "Ruffle's package has no files in ${SOURCE}")
endif()
file(COPY ${files} DESTINATION ${DEST})
