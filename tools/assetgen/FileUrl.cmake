# frostclimb_file_url(OUT PATH): the file:// address of the folder PATH, ending in "/". The
# characters that would cut a URL's path short or be misread are percent-encoded.
function(frostclimb_file_url out path)
  string(REPLACE "%" "%25" p "${path}")
  string(REPLACE " " "%20" p "${p}")
  string(REPLACE "#" "%23" p "${p}")
  string(REPLACE "?" "%3F" p "${p}")
  set(${out} "file://${p}/" PARENT_SCOPE)
endfunction()
