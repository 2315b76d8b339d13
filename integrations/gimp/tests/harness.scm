; The GIMP side of file-kvr's tests, loaded by the batch script the test program writes. Each
; case opens a file in GIMP (or makes a new image), writes what GIMP then holds into the report,
; a fact a line (its layers' pixels too, read through the PDB, which starts no plug-in: every
; plug-in call is a process of its own, and its start is most of what a case costs), applies the
; case's edits, and exports the image with file-kvr-save as the case asks. The test program
; holds all of it to what libkvr reads from the same files. Nothing here decides whether a test
; passes.

(define kvr-report #f)
(define (kvr-begin report-path) (set! kvr-report (open-output-file report-path)))
(define (kvr-end) (close-output-port kvr-report))

(define (kvr-say . items)
  (for-each (lambda (item) (display item kvr-report) (display " " kvr-report)) items)
  (newline kvr-report))

(define (kvr-layers image) (vector->list (cadr (gimp-image-get-layers image))))

; open NAME ok BASE-TYPE WIDTH HEIGHT LAYERS
; colormap NAME ENTRIES R G B ...
; comment NAME TEXT...           (when the image has one)
; layer NAME LAYER-NAME WIDTH HEIGHT X Y   (from the top of the stack)
; pixels NAME CHANNELS V ...     (the layer's pixels from the top row, as GIMP holds them: an
;                                 index a pixel in an indexed image, else red, green, blue)
(define (kvr-describe name image)
  (let ((layers (kvr-layers image))
        (colormap (gimp-image-get-colormap image)))
    (kvr-say "open" name "ok" (car (gimp-image-base-type image)) (car (gimp-image-width image))
             (car (gimp-image-height image)) (length layers))
    (apply kvr-say "colormap" name (/ (car colormap) 3) (vector->list (cadr colormap)))
    (let ((comment (catch #f (caddr (car (gimp-image-get-parasite image "gimp-comment"))))))
      (if comment (kvr-say "comment" name comment)))
    (for-each (lambda (layer) (kvr-describe-layer name layer)) layers)))

(define (kvr-describe-layer name layer)
  (let ((width (car (gimp-drawable-width layer)))
        (height (car (gimp-drawable-height layer)))
        (offsets (gimp-drawable-offsets layer)))
    (kvr-say "layer" name (car (gimp-item-get-name layer)) width height (car offsets) (cadr offsets))
    (display "pixels " kvr-report)
    (display name kvr-report)
    (display " " kvr-report)
    (display (car (gimp-drawable-bpp layer)) kvr-report)
    (let loop ((x 0) (y 0))
      (cond ((= y height) (newline kvr-report))
            ((= x width) (loop 0 (+ y 1)))
            (else (for-each (lambda (value) (display " " kvr-report) (display value kvr-report))
                            (vector->list (cadr (gimp-drawable-get-pixel layer x y))))
                  (loop (+ x 1) y))))))

; export NAME FILE ok|failed
(define (kvr-export name image file variant dither pack)
  (kvr-say "export" name file
           (if (catch #f (begin (file-kvr-save RUN-NONINTERACTIVE image (car (kvr-layers image)) file file
                                               variant dither pack)
                                #t))
               "ok" "failed")))

; The same through GIMP's own export, which picks the procedure by the file's extension and
; passes only its five arguments.
(define (kvr-export-by-name name image file)
  (kvr-say "export" name file
           (if (catch #f (begin (gimp-file-save RUN-NONINTERACTIVE image (car (kvr-layers image)) file file) #t))
               "ok" "failed")))

; The image saved as XCF and opened again (both GIMP's own, no plug-in), then exported as opened:
; what the plug-in remembers of the file it opened must survive.
(define (kvr-export-through-xcf name image file)
  (let* ((xcf (string-append file ".xcf"))
         (saved (catch #f (begin (gimp-xcf-save 0 image (car (kvr-layers image)) xcf xcf) #t)))
         (again (and saved (car (gimp-xcf-load 0 xcf xcf)))))
    (if again
        (begin (kvr-export name again file "as-opened" 0 -1) (gimp-image-delete again))
        (kvr-say "export" name file "failed"))))

; Opens `path` through GIMP's own file-open (which finds the plug-in by extension or signature),
; reports it, then calls (edit image) and (exports image).
(define (kvr-open-case name path edit exports)
  (let ((image (catch #f (car (gimp-file-load RUN-NONINTERACTIVE path path)))))
    (if image
        (begin (kvr-describe name image) (edit image) (exports image) (gimp-image-delete image))
        (kvr-say "open" name "failed"))))

; A new image (RGB or GRAY) of one white layer, then (exports image).
(define (kvr-new-case name width height type exports)
  (let* ((image (car (gimp-image-new width height type)))
         (layer (car (gimp-layer-new image width height (if (= type GRAY) GRAY-IMAGE RGB-IMAGE) "white" 100
                                     LAYER-MODE-NORMAL))))
    (gimp-image-insert-layer image layer 0 0)
    (gimp-drawable-fill layer FILL-WHITE)
    (exports image)
    (gimp-image-delete image)))

; Edits.
(define (kvr-clear-rectangle image x y width height)
  (let ((layer (car (kvr-layers image))))
    (gimp-layer-add-alpha layer)
    (gimp-image-select-rectangle image CHANNEL-OP-REPLACE x y width height)
    (gimp-drawable-edit-clear layer)
    (gimp-selection-none image)))

(define (kvr-bottom-to-top image)
  (gimp-image-raise-item-to-top image (car (reverse (kvr-layers image)))))

(define (kvr-hide-layer image index)
  (gimp-item-set-visible (list-ref (kvr-layers image) index) FALSE))

; A new top layer, in one colour.
(define (kvr-add-layer image width height red green blue)
  (let ((layer (car (gimp-layer-new image width height RGB-IMAGE "added" 100 LAYER-MODE-NORMAL))))
    (gimp-image-insert-layer image layer 0 0)
    (gimp-context-set-foreground (list red green blue))
    (gimp-drawable-fill layer FILL-FOREGROUND)))

(define (kvr-set-colormap image colours)
  (gimp-image-set-colormap image (vector-length colours) colours))
