# Run by the build (cmake -P): the page's shell for Emscripten's link, from
# page/index.html with its style sheet and scripts put inline, so that the page
# is one file to fetch, and project()'s version in its footer.
# -D PAGE=web/page -D VERSION=1.0.0 -D OUT=build-web/web/shell.html
file(READ ${PAGE}/index.html html)
string(REGEX MATCHALL "<link rel=\"stylesheet\" href=\"[a-z_]+\\.css\">|<script src=\"[a-z_]+\\.js\"></script>"
  parts "${html}")
foreach(part IN LISTS parts)
  string(REGEX REPLACE ".*(href|src)=\"([a-z_.]+)\".*" "\\2" name "${part}")
  file(READ ${PAGE}/${name} content)
  if(name MATCHES "\\.css$")
    string(REPLACE "${part}" "<style>\n${content}</style>" html "${html}")
  else()
    string(REPLACE "${part}" "<script>\n${content}</script>" html "${html}")
  endif()
endforeach()
string(REPLACE "@PROJECT_VERSION@" "${VERSION}" html "${html}")
file(WRITE ${OUT}.new "${html}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
