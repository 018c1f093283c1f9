# The page's build output (vite, from the packages npm ci installed) and the Brotli asset table generated from it.
# Each build folder builds the page into its own dist folder, so two build folders never race.
set(ui_dir ${PROJECT_SOURCE_DIR}/ui)
set(asset_table_cc ${CMAKE_CURRENT_BINARY_DIR}/embedded_assets.cc)

if(ZELVORA_BUILD_UI)
  set(ui_dist ${PROJECT_BINARY_DIR}/ui-dist)
  set(ui_stamp ${PROJECT_BINARY_DIR}/ui-dist.stamp)
  file(GLOB_RECURSE ui_inputs CONFIGURE_DEPENDS ${ui_dir}/src/* ${ui_dir}/public/*)
  list(APPEND ui_inputs ${ui_dir}/index.html ${ui_dir}/vite.config.ts ${ui_dir}/package.json
       ${ui_dir}/package-lock.json ${ui_dir}/tsconfig.json)
  add_custom_command(
    OUTPUT ${ui_stamp}
    COMMAND ${ui_dir}/node_modules/.bin/vite build --logLevel warn --outDir ${ui_dist} --emptyOutDir
    COMMAND ${CMAKE_COMMAND} -E touch ${ui_stamp}
    WORKING_DIRECTORY ${ui_dir}
    DEPENDS ${ui_inputs}
    COMMENT "Building the page (vite)"
    VERBATIM)
else()
  # Without npm: embed an existing ui/dist, or a one-line page so the native side still builds.
  set(ui_dist ${ui_dir}/dist)
  if(NOT EXISTS ${ui_dist}/index.html)
    set(ui_dist ${PROJECT_BINARY_DIR}/ui-placeholder)
    file(WRITE ${ui_dist}/index.html
         "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>zelvora-pos</title></head><body><div id=\"app\">ZELVORA POS</div></body></html>\n")
  endif()
  set(ui_stamp ${ui_dist}/index.html)
endif()

add_custom_command(
  OUTPUT ${asset_table_cc}
  COMMAND embed_assets ${ui_dist} ${asset_table_cc}
  DEPENDS embed_assets ${ui_stamp}
  COMMENT "Compressing the page's files into the asset table"
  VERBATIM)

# zelvora_asset_table: the generated table behind embedded_assets().
add_library(zelvora_asset_table STATIC ${asset_table_cc})
target_link_libraries(zelvora_asset_table PUBLIC zelvora_assets)
set(ZELVORA_UI_DIST ${ui_dist} CACHE INTERNAL "The page's build output that the asset table embeds")
