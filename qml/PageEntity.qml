import Qt3D.Core 2.15
import Qt3D.Render 2.15
import Vesk 1.0

// One page of the book's 3-D scene: a bending page mesh lying at `position`, showing a half of the
// spread picture through the page material. The mesh deforms its whole grid; what is drawn of it is
// the grid taken every fourth line, which a software renderer draws at a sixteenth of the triangles.
// The sheet bends no tighter than a radius of about half a page width, so the chords of these cells
// (about four hundredths of the page) stay within a fifth of a pixel of the bent surface, well under
// a pixel even where the sheet comes nearest the camera.
Entity {
    id: page

    property vector3d position
    property alias geometry: page_geometry
    property alias material: page_material

    PageGeometry { id: page_geometry }

    components: [
        Transform { translation: page.position },
        GeometryRenderer { geometry: PageSurfaceGeometry { page: page_geometry; lineStep: 4 } },
        PageMaterial { id: page_material }
    ]
}
